#ifndef VELLORA_BOOK_MOBI_RECORD0_H
#define VELLORA_BOOK_MOBI_RECORD0_H

#include <cstdint>
#include <string>

// Where the MOBI 6 (KF7) part of a dual book puts its records, as record
// numbers of the whole file (the KF7 part starts it).
struct Kf7Layout {
  std::uint32_t uniqueId = 0;
  std::uint32_t textLength = 0;
  std::uint32_t textRecords = 0;  // records 1..textRecords
  std::uint32_t ncx = 0;
  std::uint32_t firstImage = 0;
  std::uint32_t lastResource = 0;  // the last record the two parts share
  std::uint32_t flis = 0;
  std::uint32_t fcis = 0;
  std::uint32_t locale = 0;
};

// The KF7 part's first record: the PalmDOC header (uncompressed text in
// 4096-byte records), the MOBI 6 header (UTF-8, the image records shared
// with the KF8 part, trailing entries in every text record, the NCX),
// `exth`, and the full title.
std::string Kf7FirstRecord(const Kf7Layout& layout, const std::string& exth,
                           const std::string& fullName);

// What separates the two parts.
std::string BoundaryRecord();

#endif
