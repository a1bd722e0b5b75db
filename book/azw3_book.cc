#include "book/azw3_book.h"

#include <stdexcept>
#include <string_view>

#include "book/azw3_index.h"
#include "book/azw3_metadata.h"
#include "book/azw3_record0.h"
#include "book/azw3_text.h"
#include "book/pdb_header.h"
#include "disk/sha256.h"

namespace {

// What makes one book differ from another, hashed into its identifiers.
std::string ContentDigest(const BookInfo& info, const std::vector<BookPage>& pages) {
  Sha256 sha;
  const auto add = [&sha](std::string_view text) {
    const std::string length = std::to_string(text.size()) + ":";
    sha.Add(length.data(), length.size());
    sha.Add(text.data(), text.size());
  };
  add(info.title);
  add(info.rightToLeft ? "rtl" : "ltr");
  add(info.writer);
  add(info.series);
  add(info.number);
  add(std::to_string(info.volume));
  for (const BookPage& page : pages) add(page.bytes);
  return sha.HexDigest();
}

// Shaped like a UUID, which no Amazon product number is.
std::string AsinOf(const std::string& digest) {
  return digest.substr(0, 8) + "-" + digest.substr(8, 4) + "-" + digest.substr(12, 4) + "-" +
         digest.substr(16, 4) + "-" + digest.substr(20, 12);
}

}  // namespace

Azw3BookWriter::Azw3BookWriter(Disk& disk, const std::string& path, const std::string& folderName,
                               const BookInfo& info)
    : m_file(disk, path), m_folderName(folderName), m_info(info) {}

void Azw3BookWriter::AddPage(const BookPage& page) {
  if (!m_file.IsOpen()) throw std::logic_error(m_file.Path() + ": the book is closed");
  m_pages.push_back(page);
}

BookContent Azw3BookWriter::Finish() {
  if (!m_file.IsOpen()) throw std::logic_error(m_file.Path() + ": the book is closed");
  if (m_pages.empty()) {
    m_file.Discard();
    throw std::runtime_error(m_folderName + ": the book has no pages");
  }
  std::vector<PageSummary> summaries;
  for (const BookPage& page : m_pages) summaries.push_back(SummaryOf(page));
  const Kf8Text text = PageText(m_info.title, summaries);

  // Records in file order: the first record, the text, the fragment and
  // skeleton tables, the images, then the closing records.
  std::vector<std::string_view> records;
  std::vector<std::string> textRecords;
  for (std::size_t at = 0; at < text.text.size(); at += kTextRecordSize) {
    textRecords.push_back(text.text.substr(at, kTextRecordSize));
  }
  const std::vector<std::string> fragmentIndex =
      IndexRecords(FragmentTags(), text.fragments, text.fragmentSelectors);
  const std::vector<std::string> skeletonIndex =
      IndexRecords(SkeletonTags(), text.skeletons, IndexStrings());

  Kf8Layout layout;
  const std::string digest = ContentDigest(m_info, m_pages);
  layout.uniqueId = static_cast<std::uint32_t>(std::stoul(digest.substr(0, 8), nullptr, 16));
  layout.textLength = static_cast<std::uint32_t>(text.text.size());
  layout.textRecords = static_cast<std::uint32_t>(textRecords.size());
  layout.fragmentIndex = layout.textRecords + 1;
  layout.skeletonIndex = layout.fragmentIndex + static_cast<std::uint32_t>(fragmentIndex.size());
  layout.firstResource = layout.skeletonIndex + static_cast<std::uint32_t>(skeletonIndex.size());
  layout.fdst = layout.firstResource + static_cast<std::uint32_t>(m_pages.size());
  layout.flis = layout.fdst + 1;
  layout.fcis = layout.flis + 1;
  layout.locale = MobiLocale(BookLanguage(m_info));
  const std::string first =
      FirstRecord(layout, BookExth(m_info, summaries, AsinOf(digest)), m_info.title);
  const std::string closing[] = {FdstRecord(layout.textLength), FlisRecord(),
                                 FcisRecord(layout.textLength), EndOfFileRecord()};

  records.push_back(first);
  for (const std::string& record : textRecords) records.push_back(record);
  for (const std::string& record : fragmentIndex) records.push_back(record);
  for (const std::string& record : skeletonIndex) records.push_back(record);
  for (const BookPage& page : m_pages) records.push_back(page.bytes);
  for (const std::string& record : closing) records.push_back(record);

  std::vector<std::uint64_t> sizes;
  for (const std::string_view record : records) sizes.push_back(record.size());
  std::string header;
  try {
    header = PdbHeader(m_info.title, layout.uniqueId, sizes);
  } catch (...) {
    m_file.Discard();
    throw;
  }

  m_file.Write(header);
  for (const std::string_view record : records) m_file.Write(record);
  const FileDigest written = m_file.Finish();
  m_pages.clear();
  return {{"", written}};
}
