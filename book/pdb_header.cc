#include "book/pdb_header.h"

#include <stdexcept>

#include "book/pdb_bytes.h"

namespace {

constexpr std::size_t kNameBytes = 32;
constexpr std::size_t kHeaderBytes = 78;
constexpr std::size_t kEntryBytes = 8;
// 2000-01-01 00:00:00 UTC in Unix seconds: readers take a date without the
// top bit set as Unix time. Any fixed date keeps rebuilds byte-identical.
constexpr std::uint32_t kFixedDate = 946684800;

std::string DatabaseName(const std::string& name) {
  std::string out;
  for (const char c : name) {
    if (out.size() == kNameBytes - 1) break;
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    out.push_back(plain ? c : '_');
  }
  if (out.empty()) out = "book";
  out.resize(kNameBytes, '\0');
  return out;
}

}  // namespace

std::string PdbHeader(const std::string& name, std::uint32_t uniqueIdSeed,
                      const std::vector<std::uint64_t>& recordSizes) {
  if (recordSizes.size() > 0xFFFF) {
    throw std::runtime_error("too many pages for a Kindle book (" +
                             std::to_string(recordSizes.size()) + " records)");
  }
  std::string out = DatabaseName(name);
  PutU16(out, 0);           // attributes
  PutU16(out, 0);           // version
  PutU32(out, kFixedDate);  // created
  PutU32(out, kFixedDate);  // modified
  PutU32(out, 0);           // last backup
  PutU32(out, 0);           // modification number
  PutU32(out, 0);           // app info
  PutU32(out, 0);           // sort info
  out += "BOOKMOBI";
  PutU32(out, uniqueIdSeed);
  PutU32(out, 0);  // next record list
  PutU16(out, static_cast<std::uint32_t>(recordSizes.size()));
  // Two zero bytes follow the list, as in every Palm database.
  std::uint64_t offset = kHeaderBytes + kEntryBytes * recordSizes.size() + 2;
  for (std::size_t i = 0; i < recordSizes.size(); ++i) {
    if (offset > 0xFFFFFFFFu) throw std::runtime_error("the Kindle book would pass 4 GiB");
    PutU32(out, static_cast<std::uint32_t>(offset));
    // Attributes 0, then a three-byte unique id; 2 * i as Palm tools number them.
    PutU32(out, static_cast<std::uint32_t>(2 * i) & 0xFFFFFF);
    offset += recordSizes[i];
  }
  if (offset - 1 > 0xFFFFFFFFu) throw std::runtime_error("the Kindle book would pass 4 GiB");
  PutU16(out, 0);
  return out;
}
