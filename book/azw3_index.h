#ifndef VELLORA_BOOK_AZW3_INDEX_H
#define VELLORA_BOOK_AZW3_INDEX_H

#include <cstdint>
#include <string>
#include <vector>

// The INDX tables of a KF8 book (MobileRead's "MOBI" page, index meta
// record and TAGX section; its "KF8" page for the skeleton and fragment
// tables): a header record describing the tags, then data records of
// entries, then the CNCX records holding the table's strings.
//
// Each tag occurs once per entry with `valuesPerEntry` values, so its
// control-byte bits always say "one"; every entry gives values for every tag.
struct IndexTag {
  std::uint8_t tag;
  std::uint8_t valuesPerEntry;
  std::uint8_t mask;
};

struct IndexEntry {
  std::string name;                   // ASCII, at most 255 bytes
  std::vector<std::uint32_t> values;  // every tag's values, in tag order
};

// A table's strings, each at the offset Add gives (which an entry's tag
// value names): a record holds up to 64 KiB, a later one starting at the
// next multiple of 65536.
class IndexStrings {
 public:
  std::uint32_t Add(const std::string& text);
  const std::vector<std::string>& Records() const { return m_records; }

 private:
  std::vector<std::string> m_records;
};

// The header record, the data records and the string records, in order.
std::vector<std::string> IndexRecords(const std::vector<IndexTag>& tags,
                                      const std::vector<IndexEntry>& entries,
                                      const IndexStrings& strings);

// A variable-width number read forwards: seven bits a byte, most
// significant first, the last byte's top bit set.
void PutForwardNumber(std::string& out, std::uint32_t value);

#endif
