#ifndef VELLORA_BOOK_AZW3_RECORD0_H
#define VELLORA_BOOK_AZW3_RECORD0_H

#include <cstdint>
#include <string>

// Where a KF8 book's parts sit, as record numbers counted from the first
// record, which the MOBI header points at.
struct Kf8Layout {
  std::uint32_t uniqueId = 0;
  std::uint32_t textLength = 0;
  std::uint32_t textRecords = 0;  // records 1..textRecords
  std::uint32_t fragmentIndex = 0;
  std::uint32_t skeletonIndex = 0;
  std::uint32_t firstResource = 0;
  std::uint32_t fdst = 0;
  std::uint32_t flis = 0;
  std::uint32_t fcis = 0;
  std::uint32_t locale = 0;  // the MOBI language code; 0: not told
  // What follows the text in each text record (the extra data flags); the
  // KF8-only book has none.
  std::uint32_t trailingEntries = 0;
  std::uint32_t ncx = 0xFFFFFFFF;  // the navigation index; none by default
};

// The first record: the PalmDOC header (uncompressed text in 4096-byte
// records), the MOBI header of a KF8-only book (version 8, UTF-8, no
// MOBI 6 part before it, no table of contents), `exth`, and the full title.
std::string FirstRecord(const Kf8Layout& layout, const std::string& exth,
                        const std::string& fullName);

constexpr std::uint32_t kTextRecordSize = 4096;

// The PalmDOC header that opens a first record, KF7 or KF8: the text
// uncompressed in `textRecords` records of kTextRecordSize bytes.
void PutPalmDocHeader(std::string& out, std::uint32_t textLength, std::uint32_t textRecords);

// Bytes 200-239 of a MOBI header, the same in KF7 and KF8: where FCIS and
// FLIS are, and no SRCS.
void PutFcisFlisFields(std::string& out, std::uint32_t fcis, std::uint32_t flis);

// What follows a first record's MOBI header: `exth`, then the full name,
// whose offset goes at `nameOffsetAt`, padded to four bytes.
void PutExthAndName(std::string& out, std::size_t nameOffsetAt, const std::string& exth,
                    const std::string& fullName);

// The small records that close a KF8 book (MobileRead's "MOBI" page):
// FDST lists the one flow of text, FLIS and FCIS are fixed, then the
// end-of-file marker.
std::string FdstRecord(std::uint32_t textLength);
std::string FlisRecord();
std::string FcisRecord(std::uint32_t textLength);
std::string EndOfFileRecord();

#endif
