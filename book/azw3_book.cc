/*
 * Builds one book file from pages handed over one at a time. AddPage puts a page's bytes in the
 * spill and keeps only its summary and size, while m_content takes in the book's info and then the
 * pages in order. Finish makes the text, the index tables and the closing records, derives the
 * identifiers from that digest, and writes the header before the records it describes. Pages
 * appear in the order they were added, and both methods throw std::logic_error when m_file isn't
 * open.
 */
#include "book/azw3_book.h"

#include <algorithm>
#include <stdexcept>
#include <string_view>

#include "book/azw3_index.h"
#include "book/azw3_metadata.h"
#include "book/azw3_record0.h"
#include "book/azw3_text.h"
#include "book/kindle_book_parts.h"
#include "book/pdb_header.h"
#include "disk/sha256.h"

namespace {

// The book's text, cut into records of kTextRecordSize bytes.
std::vector<std::string> TextRecords(const std::string& text) {
  std::vector<std::string> records;
  // The last record holds whatever is left and may be shorter; an empty text gives no records.
  for (std::size_t at = 0; at < text.size(); at += kTextRecordSize) {
    records.push_back(text.substr(at, kTextRecordSize));
  }
  return records;
}

// Where each kind of record starts, numbered in file order.
Kf8Layout LayoutOf(const Kf8Text& text, std::size_t textRecords, std::size_t fragmentRecords,
                   std::size_t skeletonRecords, std::size_t pages) {
  Kf8Layout layout;
  layout.textLength = static_cast<std::uint32_t>(text.text.size());
  layout.textRecords = static_cast<std::uint32_t>(textRecords);
  // Record 0 is the first record, so the text starts at 1. With 3 text, 2 fragment and 2 skeleton
  // records and 10 pages, the fragments start at 4, the skeletons at 6 and the images at 8, and
  // the closing records are 18, 19 and 20. The order must match the one Finish writes.
  layout.fragmentIndex = layout.textRecords + 1;
  layout.skeletonIndex = layout.fragmentIndex + static_cast<std::uint32_t>(fragmentRecords);
  layout.firstResource = layout.skeletonIndex + static_cast<std::uint32_t>(skeletonRecords);
  layout.fdst = layout.firstResource + static_cast<std::uint32_t>(pages);
  layout.flis = layout.fdst + 1;
  layout.fcis = layout.flis + 1;
  return layout;
}

// The image sizes come as numbers because the images themselves lie in the spill and not in
// memory.
std::vector<std::uint64_t> RecordSizes(const std::vector<std::string_view>& before,
                                       const std::vector<std::uint64_t>& pages,
                                       const std::vector<std::string_view>& after) {
  std::vector<std::uint64_t> sizes;
  for (const std::string_view record : before) sizes.push_back(record.size());
  sizes.insert(sizes.end(), pages.begin(), pages.end());
  for (const std::string_view record : after) sizes.push_back(record.size());
  return sizes;
}

}  // namespace

Azw3BookWriter::Azw3BookWriter(Disk& disk, const std::string& path, const std::string& folderName,
                               const BookInfo& info)
    : m_file(disk, path), m_folderName(folderName), m_info(info), m_spill(disk, path) {
  AddBookInfoFields(m_content, info);
}

void Azw3BookWriter::AddPage(const BookPage& page) {
  if (!m_file.IsOpen()) throw std::logic_error(m_file.Path() + ": the book is closed");
  m_spill.Add(page.bytes);
  AddContentField(m_content, page.bytes);
  m_summaries.push_back(SummaryOf(page));
  m_pageSizes.push_back(page.bytes.size());
}

BookContent Azw3BookWriter::Finish() {
  if (!m_file.IsOpen()) throw std::logic_error(m_file.Path() + ": the book is closed");
  if (m_summaries.empty()) {
    // A book without pages leaves through here, before anything is written to the file.
    m_file.Discard();
    throw std::runtime_error(m_folderName + ": the book has no pages");
  }
  const std::vector<PageSummary>& summaries = m_summaries;
  const Kf8Text text = PageText(m_info.title, summaries);

  // Records in file order: the first record, the text, the fragment and
  // skeleton tables, the images (from the spill), then the closing records.
  std::vector<std::string_view> before;
  std::vector<std::string_view> after;
  const std::vector<std::string> textRecords = TextRecords(text.text);
  const std::vector<std::string> fragmentIndex =
      IndexRecords(FragmentTags(), text.fragments, text.fragmentSelectors);
  const std::vector<std::string> skeletonIndex =
      IndexRecords(SkeletonTags(), text.skeletons, IndexStrings());

  const std::string digest = m_content.HexDigest();
  Kf8Layout layout = LayoutOf(text, textRecords.size(), fragmentIndex.size(), skeletonIndex.size(),
                              m_pageSizes.size());
  // Eight hex digits are 32 bits, so the value always fits: "0000abcd" gives 43981. The same
  // content gets the same id.
  layout.uniqueId = static_cast<std::uint32_t>(std::stoul(digest.substr(0, 8), nullptr, 16));
  layout.locale = MobiLocale(BookLanguage(m_info));
  const std::string first =
      FirstRecord(layout, BookExth(m_info, summaries, KindleAsin(digest)), m_info.title);
  const std::string closing[] = {FdstRecord(layout.textLength), FlisRecord(),
                                 FcisRecord(layout.textLength), EndOfFileRecord()};

  // The lists hold views, not copies, so the strings behind them must stay alive and unchanged
  // until the last Write.
  before.push_back(first);
  for (const std::string& record : textRecords) before.push_back(record);
  for (const std::string& record : fragmentIndex) before.push_back(record);
  for (const std::string& record : skeletonIndex) before.push_back(record);
  for (const std::string& record : closing) after.push_back(record);

  std::string header;
  try {
    // The header needs the size of every record, so all of them are ready before the first byte is
    // written. If it can't be made, the file is discarded and the error passed on.
    header = PdbHeader(m_info.title, layout.uniqueId, RecordSizes(before, m_pageSizes, after));
  } catch (...) {
    m_file.Discard();
    throw;
  }

  m_file.Write(header);
  for (const std::string_view record : before) m_file.Write(record);
  // The images lie in the spill one after another, as the file has them.
  CopySpill(m_spill, 0, m_spill.Size(), m_file);
  for (const std::string_view record : after) m_file.Write(record);
  const FileDigest written = m_file.Finish();
  m_summaries.clear();
  m_pageSizes.clear();
  return {{"", written}};
}
