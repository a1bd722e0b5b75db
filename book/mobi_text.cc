#include "book/mobi_text.h"

#include <cstdio>
#include <stdexcept>

namespace {

constexpr std::size_t kTextRecordBytes = 4096;

// A trailing entry's size, read backwards from the record's end: seven
// bits a byte, the first byte's top bit set. It counts its own bytes.
void PutBackwardSize(std::string& out, std::size_t size) {
  if (size + 1 > 0x7F) throw std::logic_error("trailing entry too long");
  out.push_back(static_cast<char>(0x80 | (size + 1)));
}

// The page whose span holds `at`.
std::uint32_t PageAt(const std::vector<TextSpan>& pages, std::uint32_t at) {
  std::uint32_t found = 0;
  for (std::uint32_t i = 0; i < pages.size(); ++i) {
    if (pages[i].start <= at) found = i;
  }
  return found;
}

std::string EntryName(std::size_t index) {
  std::string name = std::to_string(index);
  if (name.size() < 4) name.insert(0, 4 - name.size(), '0');
  return name;
}

std::vector<std::string> NcxRecords(const std::vector<TextSpan>& pages, bool kf8) {
  std::vector<IndexTag> tags = {{1, 1, 0x01}, {2, 1, 0x02}, {3, 1, 0x04}, {4, 1, 0x08}};
  if (kf8) tags.push_back({6, 2, 0x10});
  IndexStrings labels;
  std::vector<IndexEntry> entries;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const std::uint32_t label = labels.Add("Page " + std::to_string(i + 1));
    IndexEntry entry{EntryName(i), {pages[i].start, pages[i].length, label, 0}};
    if (kf8) {
      entry.values.push_back(static_cast<std::uint32_t>(i));
      entry.values.push_back(0);
    }
    entries.push_back(entry);
  }
  return IndexRecords(tags, entries, labels);
}

}  // namespace

Kf7Text Kf7PageText(std::size_t pageCount) {
  Kf7Text out;
  out.text = "<html><head><guide></guide></head><body>";
  for (std::size_t i = 0; i < pageCount; ++i) {
    char page[128];
    std::snprintf(page, sizeof page,
                  "<div align=\"center\"><img recindex=\"%05zu\" /></div><mbp:pagebreak />", i + 1);
    out.pages.push_back({static_cast<std::uint32_t>(out.text.size()),
                         static_cast<std::uint32_t>(std::string(page).size())});
    out.text += page;
  }
  out.text += "</body></html>";
  return out;
}

std::vector<std::string> TextRecords(const std::string& text, const std::vector<TextSpan>& pages) {
  std::vector<std::string> records;
  for (std::size_t at = 0; at < text.size(); at += kTextRecordBytes) {
    std::string record = text.substr(at, kTextRecordBytes);
    // The multibyte entry comes first after the text: no bytes carried
    // over, its count byte 0.
    record.push_back('\0');
    // The TBS entry: the entry the record starts in (shifted past the
    // three type bits, type 2: one entry), then a zero.
    std::string tbs;
    PutForwardNumber(tbs, (PageAt(pages, static_cast<std::uint32_t>(at)) << 3) | 0x2);
    PutForwardNumber(tbs, 0);
    PutBackwardSize(tbs, tbs.size());
    record += tbs;
    records.push_back(record);
  }
  return records;
}

std::vector<std::string> Kf7NcxRecords(const std::vector<TextSpan>& pages) {
  return NcxRecords(pages, false);
}

std::vector<std::string> Kf8NcxRecords(const std::vector<TextSpan>& pages) {
  return NcxRecords(pages, true);
}
