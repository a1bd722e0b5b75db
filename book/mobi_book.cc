#include "book/mobi_book.h"

#include <algorithm>
#include <stdexcept>
#include <string_view>

#include "book/azw3_index.h"
#include "book/azw3_metadata.h"
#include "book/azw3_record0.h"
#include "book/azw3_text.h"
#include "book/kindle_book_parts.h"
#include "book/mobi_container.h"
#include "book/mobi_metadata.h"
#include "book/mobi_record0.h"
#include "book/mobi_resc.h"
#include "book/mobi_stand_in.h"
#include "book/mobi_text.h"
#include "book/pdb_header.h"

namespace {

// One record of the file: its bytes, or where they lie in the spill.
// A spilled record has `bytes` before its spilled part.
struct Record {
  std::string bytes;
  PageSpill::Piece piece;
  bool spilled = false;
  std::uint64_t Size() const { return bytes.size() + (spilled ? piece.size : 0); }
};

void Append(std::vector<Record>& records, const std::vector<std::string>& more) {
  for (const std::string& bytes : more) records.push_back({bytes, {}, false});
}

std::uint32_t Count(const std::vector<Record>& records) {
  return static_cast<std::uint32_t>(records.size());
}

// Each page's span of the KF8 text: its skeleton with the fragment inside.
std::vector<TextSpan> Kf8Spans(const Kf8Text& text) {
  std::vector<TextSpan> spans;
  for (std::size_t i = 0; i < text.skeletons.size(); ++i) {
    spans.push_back({text.skeletons[i].values[1],
                     text.skeletons[i].values[2] + text.fragments[i].values[4]});
  }
  return spans;
}

// The screen the pages are laid out for and what the EXTH header names.
MobiExthFields ExthFieldsFor(const BookInfo& info, const std::vector<PageSummary>& pages,
                             const std::string& digest) {
  MobiExthFields fields;
  fields.screenWidth = info.screenWidth;
  fields.screenHeight = info.screenHeight;
  for (const PageSummary& page : pages) {
    fields.screenWidth = std::max(fields.screenWidth, page.width);
    fields.screenHeight = std::max(fields.screenHeight, page.height);
  }
  const auto pageCount = static_cast<std::uint32_t>(pages.size());
  // The pages' images, the thumbnail, the RESC record.
  fields.resourceCount = pageCount + 2;
  fields.thumbnailOffset = pageCount;
  fields.documentType = info.kindleBookType == "EBOK" ? "EBOK" : "PDOC";
  fields.asin = KindleAsin(digest);
  return fields;
}

// The KF7 part after the place of its first record, which comes once the
// rest is numbered; `kf7` brings the id and locale.
Kf7Layout AppendKf7Part(std::vector<Record>& records, Kf7Layout kf7,
                        const std::vector<PageSpill::Piece>& images, const std::string& thumbnail,
                        const std::string& resc) {
  const Kf7Text text7 = Kf7PageText(static_cast<std::uint32_t>(images.size()));
  Append(records, TextRecords(text7.text, text7.pages));
  kf7.textLength = static_cast<std::uint32_t>(text7.text.size());
  kf7.textRecords = Count(records) - 1;
  kf7.ncx = Count(records);
  Append(records, Kf7NcxRecords(text7.pages));
  kf7.firstImage = Count(records);
  for (const PageSpill::Piece& image : images) records.push_back({"", image, true});
  records.push_back({thumbnail, {}, false});
  Append(records, {resc});
  kf7.lastResource = Count(records) - 1;
  kf7.flis = Count(records);
  kf7.fcis = kf7.flis + 1;
  Append(records, {FlisRecord(), FcisRecord(kf7.textLength), BoundaryRecord()});
  return kf7;
}

// The KF8 part, its record numbers counted from its own first record, whose
// place is the next one; `kf8` brings the id and locale.
Kf8Layout AppendKf8Part(std::vector<Record>& records, Kf8Layout kf8, const std::string& title,
                        const std::vector<PageSummary>& pages, const MobiExthFields& fields) {
  const std::uint32_t kf8Start = Count(records);
  records.emplace_back();
  Kf8PageLayout onScreen;
  onScreen.screenWidth = fields.screenWidth;
  onScreen.screenHeight = fields.screenHeight;
  onScreen.mime = "image/jpeg";
  const Kf8Text text8 = PageText(title, pages, onScreen);
  const std::vector<TextSpan> spans8 = Kf8Spans(text8);
  Append(records, TextRecords(text8.text, spans8));
  kf8.trailingEntries = kTrailingEntries;
  kf8.textLength = static_cast<std::uint32_t>(text8.text.size());
  kf8.textRecords = Count(records) - kf8Start - 1;
  kf8.fragmentIndex = Count(records) - kf8Start;
  Append(records, IndexRecords(FragmentTags(), text8.fragments, text8.fragmentSelectors));
  kf8.skeletonIndex = Count(records) - kf8Start;
  Append(records, IndexRecords(SkeletonTags(), text8.skeletons, IndexStrings()));
  kf8.ncx = Count(records) - kf8Start;
  Append(records, Kf8NcxRecords(spans8));
  // The images lie before the boundary; this is where a KF8-only book
  // would have them.
  kf8.fdst = Count(records) - kf8Start;
  kf8.firstResource = kf8.fdst;
  kf8.flis = kf8.fdst + 1;
  kf8.fcis = kf8.fdst + 2;
  Append(records, {FdstRecord(kf8.textLength), FlisRecord(), FcisRecord(kf8.textLength)});
  return kf8;
}

// The HD container: a CRES record per page, none for the thumbnail.
// Returns how many records it has.
std::uint32_t AppendHdContainer(std::vector<Record>& records,
                                const std::vector<PageSpill::Piece>& hdImages,
                                const MobiExthFields& fields) {
  const auto pageCount = static_cast<std::uint32_t>(hdImages.size());
  const std::uint32_t containerRecords = pageCount + 3;
  Append(records, {ContainerHeader(containerRecords, pageCount, fields.screenWidth,
                                   fields.screenHeight)});
  for (const PageSpill::Piece& image : hdImages) records.push_back({CresPrefix(), image, true});
  Append(records, {NoHdImageRecord(), ContainerBoundary(), EndOfFileRecord()});
  return containerRecords;
}

// The records in order, a spilled one copied from the spill in parts.
void WriteRecords(BookFile& file, PageSpill& spill, const std::vector<Record>& records) {
  for (const Record& record : records) {
    file.Write(record.bytes);
    if (record.spilled) CopySpill(spill, record.piece.offset, record.piece.size, file);
  }
}

}  // namespace

MobiBookWriter::MobiBookWriter(Disk& disk, const std::string& path, const std::string& folderName,
                               const BookInfo& info)
    : m_file(disk, path), m_folderName(folderName), m_info(info), m_spill(disk, path) {
  AddBookInfoFields(m_content, info);
}

void MobiBookWriter::AddPage(const BookPage& page) {
  if (!m_file.IsOpen()) throw std::logic_error(m_file.Path() + ": the book is closed");
  const bool color = !m_info.blackAndWhite;
  m_images.push_back(m_spill.Add(StandInJpeg(page.bytes, color)));
  m_hdImages.push_back(m_spill.Add(page.bytes));
  if (m_thumbnail.empty()) m_thumbnail = ThumbnailJpeg(page.bytes, color);
  AddContentField(m_content, page.bytes);
  m_summaries.push_back(SummaryOf(page));
  m_spreadHalves.push_back(page.spreadHalf);
}

BookContent MobiBookWriter::Finish() {
  if (!m_file.IsOpen()) throw std::logic_error(m_file.Path() + ": the book is closed");
  if (m_summaries.empty()) {
    m_file.Discard();
    throw std::runtime_error(m_folderName + ": the book has no pages");
  }
  const std::string digest = m_content.HexDigest();
  const auto uniqueId = static_cast<std::uint32_t>(std::stoul(digest.substr(0, 8), nullptr, 16));
  const std::uint32_t locale = MobiLocale(BookLanguage(m_info));
  MobiExthFields fields = ExthFieldsFor(m_info, m_summaries, digest);

  std::vector<Record> records(1);
  Kf7Layout kf7;
  kf7.uniqueId = uniqueId;
  kf7.locale = locale;
  kf7 = AppendKf7Part(
      records, kf7, m_images, m_thumbnail,
      RescRecord(PageSpreads(m_spreadHalves, m_info.rightToLeft), m_info.rightToLeft));
  const std::uint32_t kf8Start = Count(records);
  Kf8Layout kf8;
  kf8.uniqueId = uniqueId;
  kf8.locale = locale;
  kf8 = AppendKf8Part(records, kf8, m_info.title, m_summaries, fields);
  const std::uint32_t containerRecords = AppendHdContainer(records, m_hdImages, fields);

  MobiExthFields fields8 = fields;
  fields8.hdContainers = HdContainersInfo(fields.screenWidth, fields.screenHeight, containerRecords);
  fields.kf8Record = kf8Start;
  records[0].bytes = Kf7FirstRecord(kf7, MobiExth(m_info, fields), m_info.title);
  records[kf8Start].bytes = FirstRecord(kf8, MobiExth(m_info, fields8), m_info.title);

  std::vector<std::uint64_t> sizes;
  for (const Record& record : records) sizes.push_back(record.Size());
  std::string header;
  try {
    header = PdbHeader(m_info.title, uniqueId, sizes);
  } catch (...) {
    m_file.Discard();
    throw;
  }
  m_file.Write(header);
  WriteRecords(m_file, m_spill, records);
  const FileDigest written = m_file.Finish();
  m_summaries.clear();
  m_images.clear();
  m_hdImages.clear();
  m_spreadHalves.clear();
  return {{"", written}};
}
