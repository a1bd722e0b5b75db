#ifndef VELLORA_BOOK_PDB_BYTES_H
#define VELLORA_BOOK_PDB_BYTES_H

#include <cstddef>
#include <cstdint>
#include <string>

// Palm databases and everything inside a Kindle book store their numbers
// big-endian, whatever the machine.

inline void PutU8(std::string& out, std::uint32_t value) {
  out.push_back(static_cast<char>(value & 0xFF));
}

inline void PutU16(std::string& out, std::uint32_t value) {
  PutU8(out, value >> 8);
  PutU8(out, value);
}

inline void PutU32(std::string& out, std::uint32_t value) {
  PutU16(out, value >> 16);
  PutU16(out, value);
}

// Overwrites four bytes already in `out`: for fields known only later.
inline void SetU32(std::string& out, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>((value >> (24 - 8 * i)) & 0xFF);
}

// Zero bytes up to the next multiple of `unit`.
inline void PadTo(std::string& out, std::size_t unit) {
  while (out.size() % unit != 0) out.push_back('\0');
}

#endif
