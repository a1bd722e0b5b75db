#include "book/mobi_record0.h"

#include "book/azw3_record0.h"
#include "book/mobi_text.h"
#include "book/pdb_bytes.h"

namespace {

constexpr std::uint32_t kNone = 0xFFFFFFFF;
constexpr std::uint32_t kMobiHeaderLength = 232;  // from "MOBI" on, as MOBI 6 has it
constexpr std::uint32_t kUtf8 = 65001;
// EXTH present (0x40), always set (0x10), and the images shared with the
// KF8 part (0x800), as KindleUnpack describes a dual book's KF7 header.
constexpr std::uint32_t kSharedResourcesWithExth = 0x850;

}  // namespace

std::string Kf7FirstRecord(const Kf7Layout& layout, const std::string& exth,
                           const std::string& fullName) {
  std::string out;
  PutPalmDocHeader(out, layout.textLength, layout.textRecords);

  out += "MOBI";                          // 16
  PutU32(out, kMobiHeaderLength);         // 20
  PutU32(out, 2);                         // 24: a Mobipocket book
  PutU32(out, kUtf8);                     // 28
  PutU32(out, layout.uniqueId);           // 32
  PutU32(out, 6);                         // 36: file version
  for (int i = 0; i < 10; ++i) PutU32(out, kNone);  // 40-76: no orthographic or other indexes
  PutU32(out, layout.textRecords + 1);    // 80: first record that is not text
  const std::size_t nameOffsetAt = out.size();
  PutU32(out, 0);                         // 84: full name offset, set below
  PutU32(out, static_cast<std::uint32_t>(fullName.size()));  // 88
  PutU32(out, layout.locale);             // 92
  PutU32(out, 0);                         // 96: input language
  PutU32(out, 0);                         // 100: output language
  PutU32(out, 6);                         // 104: minimum reader version
  PutU32(out, layout.firstImage);         // 108
  PutU32(out, 0);                         // 112: no Huffman records
  PutU32(out, 0);                         // 116
  PutU32(out, 0);                         // 120
  PutU32(out, 0);                         // 124
  PutU32(out, kSharedResourcesWithExth);  // 128
  out.append(32, '\0');                   // 132-163
  PutU32(out, kNone);                     // 164
  PutU32(out, kNone);                     // 168: no DRM
  PutU32(out, 0);                         // 172
  PutU32(out, 0);                         // 176
  PutU32(out, 0);                         // 180
  out.append(8, '\0');                    // 184-191
  PutU16(out, 1);                         // 192: first content record
  PutU16(out, layout.lastResource);       // 194: last content record
  PutU32(out, 1);                         // 196
  PutFcisFlisFields(out, layout.fcis, layout.flis);  // 200-239
  PutU32(out, kTrailingEntries);          // 240
  PutU32(out, layout.ncx);                // 244

  PutExthAndName(out, nameOffsetAt, exth, fullName);
  return out;
}

std::string BoundaryRecord() { return "BOUNDARY"; }
