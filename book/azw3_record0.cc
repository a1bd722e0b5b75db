#include "book/azw3_record0.h"

#include "book/pdb_bytes.h"

namespace {

constexpr std::uint32_t kNone = 0xFFFFFFFF;
constexpr std::uint32_t kMobiHeaderLength = 264;  // from "MOBI" on, as KF8 has it
constexpr std::uint32_t kUtf8 = 65001;

// The MOBI header; where the full name's offset goes, set once the EXTH
// block before the name is in.
std::size_t PutMobiHeader(std::string& out, const Kf8Layout& layout, std::size_t nameLength) {
  // MOBI header: offsets below are from the start of the record.
  out += "MOBI";                          // 16
  PutU32(out, kMobiHeaderLength);         // 20
  PutU32(out, 2);                         // 24: a Mobipocket book
  PutU32(out, kUtf8);                     // 28
  PutU32(out, layout.uniqueId);           // 32
  PutU32(out, 8);                         // 36: file version: KF8
  for (int i = 0; i < 10; ++i) PutU32(out, kNone);  // 40-76: no orthographic or other indexes
  PutU32(out, layout.textRecords + 1);    // 80: first record that is not text
  const std::size_t nameOffsetAt = out.size();
  PutU32(out, 0);                         // 84: full name offset, set below
  PutU32(out, static_cast<std::uint32_t>(nameLength));  // 88
  PutU32(out, layout.locale);             // 92
  PutU32(out, 0);                         // 96: input language
  PutU32(out, 0);                         // 100: output language
  PutU32(out, 8);                         // 104: minimum reader version
  PutU32(out, layout.firstResource);      // 108: first image
  PutU32(out, 0);                         // 112: no Huffman records
  PutU32(out, 0);                         // 116
  PutU32(out, 0);                         // 120
  PutU32(out, 0);                         // 124
  PutU32(out, 0x50);                      // 128: EXTH present
  out.append(32, '\0');                   // 132-163
  PutU32(out, kNone);                     // 164
  PutU32(out, kNone);                     // 168: no DRM
  PutU32(out, 0);                         // 172
  PutU32(out, 0);                         // 176
  PutU32(out, 0);                         // 180
  out.append(8, '\0');                    // 184-191
  PutU32(out, layout.fdst);               // 192
  PutU32(out, 1);                         // 196: one flow
  PutFcisFlisFields(out, layout.fcis, layout.flis);  // 200-239
  PutU32(out, layout.trailingEntries);    // 240: what ends each text record
  PutU32(out, layout.ncx);                // 244
  PutU32(out, layout.fragmentIndex);      // 248
  PutU32(out, layout.skeletonIndex);      // 252
  PutU32(out, kNone);                     // 256: no DATP
  PutU32(out, kNone);                     // 260: no guide
  PutU32(out, kNone);                     // 264
  PutU32(out, 0);                         // 268
  PutU32(out, kNone);                     // 272
  PutU32(out, 0);                         // 276
  return nameOffsetAt;
}

}  // namespace

void PutFcisFlisFields(std::string& out, std::uint32_t fcis, std::uint32_t flis) {
  PutU32(out, fcis);                      // 200
  PutU32(out, 1);                         // 204
  PutU32(out, flis);                      // 208
  PutU32(out, 1);                         // 212
  out.append(8, '\0');                    // 216-223
  PutU32(out, kNone);                     // 224: no SRCS
  PutU32(out, 0);                         // 228
  PutU32(out, kNone);                     // 232
  PutU32(out, 0);                         // 236
}

void PutPalmDocHeader(std::string& out, std::uint32_t textLength, std::uint32_t textRecords) {
  PutU16(out, 1);  // no compression
  PutU16(out, 0);
  PutU32(out, textLength);
  PutU16(out, textRecords);
  PutU16(out, kTextRecordSize);
  PutU16(out, 0);  // no encryption
  PutU16(out, 0);
}

void PutExthAndName(std::string& out, std::size_t nameOffsetAt, const std::string& exth,
                    const std::string& fullName) {
  out += exth;
  SetU32(out, nameOffsetAt, static_cast<std::uint32_t>(out.size()));
  out += fullName;
  // At least two zero bytes after the name, then to a four-byte boundary.
  out.append(2, '\0');
  PadTo(out, 4);
}

std::string FirstRecord(const Kf8Layout& layout, const std::string& exth,
                        const std::string& fullName) {
  std::string out;
  PutPalmDocHeader(out, layout.textLength, layout.textRecords);
  const std::size_t nameOffsetAt = PutMobiHeader(out, layout, fullName.size());
  PutExthAndName(out, nameOffsetAt, exth, fullName);
  return out;
}

std::string FdstRecord(std::uint32_t textLength) {
  std::string out = "FDST";
  PutU32(out, 12);
  PutU32(out, 1);
  PutU32(out, 0);
  PutU32(out, textLength);
  return out;
}

std::string FlisRecord() {
  std::string out = "FLIS";
  PutU32(out, 8);
  PutU16(out, 0x41);
  PutU16(out, 0);
  PutU32(out, 0);
  PutU32(out, kNone);
  PutU16(out, 1);
  PutU16(out, 3);
  PutU32(out, 3);
  PutU32(out, 1);
  PutU32(out, kNone);
  return out;
}

std::string FcisRecord(std::uint32_t textLength) {
  std::string out = "FCIS";
  PutU32(out, 0x14);
  PutU32(out, 0x10);
  PutU32(out, 1);
  PutU32(out, 0);
  PutU32(out, textLength);
  PutU32(out, 0);
  PutU32(out, 0x20);
  PutU32(out, 8);
  PutU16(out, 1);
  PutU16(out, 1);
  PutU32(out, 0);
  return out;
}

std::string EndOfFileRecord() { return std::string("\xE9\x8E\x0D\x0A", 4); }
