/*
 * Copies each record out of a Palm database held in memory, throwing std::runtime_error when its
 * header or record list does not fit the bytes.
 */
#ifndef VELLORA_TESTS_BOOK_PDB_RECORDS_H
#define VELLORA_TESTS_BOOK_PDB_RECORDS_H

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// The records of a Palm database, cut apart by its record list.
inline std::vector<std::string> PdbRecords(const std::string& file) {
  auto u32 = [&file](std::size_t at) {
    if (at + 4 > file.size()) throw std::runtime_error("not a Palm database");
    return (std::uint32_t{static_cast<unsigned char>(file[at])} << 24) |
           (std::uint32_t{static_cast<unsigned char>(file[at + 1])} << 16) |
           (std::uint32_t{static_cast<unsigned char>(file[at + 2])} << 8) |
           std::uint32_t{static_cast<unsigned char>(file[at + 3])};
  };
  if (file.size() < 78) throw std::runtime_error("not a Palm database");
  // The count is the 16-bit field at 76, the upper half of these four bytes.
  const std::uint32_t count = u32(76) >> 16;
  std::vector<std::string> records;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t start = u32(78 + 8 * i);
    // A record ends where the next one starts, the last at the file's end; equal offsets give an
    // empty record.
    const std::uint32_t end = i + 1 < count ? u32(78 + 8 * (i + 1)) : static_cast<std::uint32_t>(file.size());
    if (start > end || end > file.size()) throw std::runtime_error("bad record list");
    records.push_back(file.substr(start, end - start));
  }
  return records;
}

#endif
