#include "book/azw3_index.h"

#include <stdexcept>

#include "book/pdb_bytes.h"

namespace {

constexpr std::uint32_t kHeaderLength = 192;
constexpr std::uint32_t kUtf8 = 65001;
constexpr std::uint32_t kNone = 0xFFFFFFFF;
// The IDXT offsets are 16 bits: a data record stays well below 64 KiB.
constexpr std::size_t kRecordLimit = 0xF000;

std::string IndxHeader(std::uint32_t type, std::uint32_t idxtOffset, std::uint32_t count,
                       std::uint32_t totalEntries, std::uint32_t stringRecords) {
  std::string out = "INDX";
  PutU32(out, kHeaderLength);
  PutU32(out, type);
  PutU32(out, 0);
  PutU32(out, 0);
  PutU32(out, idxtOffset);
  PutU32(out, count);
  PutU32(out, kUtf8);
  PutU32(out, kNone);  // language
  PutU32(out, totalEntries);
  PutU32(out, 0);  // ORDT
  PutU32(out, 0);  // LIGT
  PutU32(out, 0);  // LIGT count
  PutU32(out, stringRecords);
  out.resize(kHeaderLength, '\0');
  return out;
}

// Appends "IDXT" and the offsets, padded to four bytes; gives where it starts.
std::uint32_t PutIdxt(std::string& record, const std::vector<std::uint32_t>& offsets) {
  PadTo(record, 4);
  const auto at = static_cast<std::uint32_t>(record.size());
  record += "IDXT";
  for (const std::uint32_t offset : offsets) PutU16(record, offset);
  PadTo(record, 4);
  return at;
}

std::string Tagx(const std::vector<IndexTag>& tags) {
  std::string out = "TAGX";
  PutU32(out, static_cast<std::uint32_t>(12 + 4 * (tags.size() + 1)));
  PutU32(out, 1);  // control bytes per entry
  for (const IndexTag& tag : tags) {
    PutU8(out, tag.tag);
    PutU8(out, tag.valuesPerEntry);
    PutU8(out, tag.mask);
    PutU8(out, 0);
  }
  PutU32(out, 1);  // the end of the control byte
  return out;
}

std::uint8_t ControlByte(const std::vector<IndexTag>& tags) {
  std::uint32_t control = 0;
  for (const IndexTag& tag : tags) {
    if (tag.mask == 0) throw std::logic_error("index tag without a mask");
    control |= tag.mask & ~(tag.mask - 1u);  // the mask's lowest bit: one occurrence
  }
  return static_cast<std::uint8_t>(control);
}

void PutName(std::string& out, const std::string& name) {
  if (name.size() > 255) throw std::logic_error("index entry name too long");
  PutU8(out, static_cast<std::uint32_t>(name.size()));
  out += name;
}

}  // namespace

void PutForwardNumber(std::string& out, std::uint32_t value) {
  std::string bytes(1, static_cast<char>(0x80 | (value & 0x7F)));
  for (value >>= 7; value != 0; value >>= 7) bytes.insert(bytes.begin(), static_cast<char>(value & 0x7F));
  out += bytes;
}

std::uint32_t IndexStrings::Add(const std::string& text) {
  std::string item;
  PutForwardNumber(item, static_cast<std::uint32_t>(text.size()));
  item += text;
  if (m_records.empty() || m_records.back().size() + item.size() > kRecordLimit) {
    m_records.emplace_back();
  }
  const auto offset = static_cast<std::uint32_t>(65536 * (m_records.size() - 1) + m_records.back().size());
  m_records.back() += item;
  return offset;
}

std::vector<std::string> IndexRecords(const std::vector<IndexTag>& tags,
                                      const std::vector<IndexEntry>& entries,
                                      const IndexStrings& strings) {
  std::size_t valuesPerEntry = 0;
  for (const IndexTag& tag : tags) valuesPerEntry += tag.valuesPerEntry;
  const std::uint8_t control = ControlByte(tags);

  struct Data {
    std::string bytes;
    std::vector<std::uint32_t> offsets;
    std::string lastName;
  };
  std::vector<Data> data;
  for (const IndexEntry& entry : entries) {
    if (entry.values.size() != valuesPerEntry) throw std::logic_error("index entry values");
    std::string item;
    PutName(item, entry.name);
    PutU8(item, control);
    for (const std::uint32_t value : entry.values) PutForwardNumber(item, value);
    if (data.empty() || data.back().bytes.size() + item.size() + 2 * data.back().offsets.size() >
                            kRecordLimit) {
      data.emplace_back();
      data.back().bytes = std::string(kHeaderLength, '\0');
    }
    data.back().offsets.push_back(static_cast<std::uint32_t>(data.back().bytes.size()));
    data.back().bytes += item;
    data.back().lastName = entry.name;
  }

  std::vector<std::string> records;
  // The header record: the tags, then for each data record its last name
  // and entry count, which a reader looks entries up by.
  std::string header = Tagx(tags);
  std::vector<std::uint32_t> geometry;
  for (const Data& record : data) {
    geometry.push_back(static_cast<std::uint32_t>(kHeaderLength + header.size()));
    PutName(header, record.lastName);
    PutU16(header, static_cast<std::uint32_t>(record.offsets.size()));
  }
  header = IndxHeader(0, 0, static_cast<std::uint32_t>(data.size()),
                      static_cast<std::uint32_t>(entries.size()),
                      static_cast<std::uint32_t>(strings.Records().size())) + header;
  SetU32(header, 20, PutIdxt(header, geometry));
  records.push_back(header);

  for (Data& record : data) {
    const std::string head = IndxHeader(1, 0, static_cast<std::uint32_t>(record.offsets.size()), 0, 0);
    record.bytes.replace(0, kHeaderLength, head);
    SetU32(record.bytes, 20, PutIdxt(record.bytes, record.offsets));
    records.push_back(record.bytes);
  }
  for (const std::string& text : strings.Records()) records.push_back(text);
  return records;
}
