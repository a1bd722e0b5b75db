// What every book format promises: each page's exact bytes in order, a
// content list that matches what is on the disk, the same bytes for the same
// input, and on any failure of the disk a DiskError with the system's errno
// and nothing left behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <cstdint>
#include <filesystem>
#include <map>

#include "book/book_writer.h"
#include "book/page_file.h"
#include "disk/disk_error.h"
#include "disk/disk_tools.h"
#include "tests/book/azw3_reader.h"
#include "tests/book/book_test_support.h"
#include "tests/book/pdb_records.h"
#include "tests/support/faulty_disk.h"

namespace {

const char* FormatName(BookFormat format) {
  switch (format) {
    case BookFormat::kFolder: return "Folder";
    case BookFormat::kCbz: return "Cbz";
    case BookFormat::kEpub: return "Epub";
    case BookFormat::kKepub: return "Kepub";
    case BookFormat::kAzw3: return "Azw3";
    case BookFormat::kMobi: return "Mobi";
    case BookFormat::kPdf: return "Pdf";
  }
  return "?";
}

std::string ParamName(const ::testing::TestParamInfo<BookFormat>& info) {
  return FormatName(info.param);
}

bool IsBookFile(BookFormat format) { return BookFormatRowOf(format).oneFile; }

// Every row of the format table: a format without a writer fails here.
std::vector<BookFormat> TableFormats() {
  std::vector<BookFormat> formats;
  for (const BookFormatRow& row : BookFormats()) formats.push_back(row.format);
  return formats;
}
bool IsZipFile(BookFormat format) {
  return format == BookFormat::kCbz || format == BookFormat::kEpub || format == BookFormat::kKepub;
}

BookInfo Info() {
  BookInfo info;
  info.title = "Same";
  info.rightToLeft = true;
  return info;
}

std::vector<std::string> Names(const std::string& folder) {
  SystemDisk disk;
  std::vector<std::string> names;
  if (disk.List(folder, names) != 0) return {"(cannot list " + folder + ")"};
  std::sort(names.begin(), names.end());
  return names;
}

// The pages a book holds, as (name, bytes), in the order a reader meets them.
std::vector<std::pair<std::string, std::string>> PagesIn(BookFormat format,
                                                         const std::string& path) {
  std::vector<std::pair<std::string, std::string>> pages;
  if (!IsBookFile(format)) {
    for (const std::string& name : Names(path)) {
      if (name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0) {
        pages.emplace_back(name, FileBytes(path + "/" + name));
      }
    }
    return pages;
  }
  if (format == BookFormat::kAzw3) {
    const boost::property_tree::ptree book = ReadKf8(path, true);
    for (const auto& item : book.get_child("spine")) {
      pages.emplace_back(PageEntryName(pages.size()), FromHex(item.second.get<std::string>("hex")));
    }
    return pages;
  }
  if (format == BookFormat::kMobi) {
    // The pages as the HD container holds them, one CRES record each.
    for (const std::string& record : PdbRecords(FileBytes(path))) {
      if (record.rfind("CRES", 0) == 0) pages.emplace_back(PageEntryName(pages.size()), record.substr(12));
    }
    return pages;
  }
  const std::string images = format == BookFormat::kCbz ? "" : "OEBPS/images/";
  for (const ZipEntry& entry : ReadZip(path)) {
    if (entry.name.rfind(images, 0) == 0 && entry.name.size() > 4 &&
        entry.name.compare(entry.name.size() - 4, 4, ".png") == 0) {
      pages.emplace_back(entry.name.substr(images.size()), entry.bytes);
    }
  }
  return pages;
}

// Every record's digest is that of the file on the disk, and nothing else is there.
void ExpectContentOnDisk(BookFormat format, const std::string& path, const BookContent& content) {
  SystemDisk disk;
  std::vector<std::string> names;
  for (const BookFileRecord& record : content) {
    const std::string file = record.name.empty() ? path : path + "/" + record.name;
    FileDigest digest;
    ASSERT_EQ(DigestFile(disk, file, digest), 0) << file;
    EXPECT_EQ(digest, record.digest) << file;
    names.push_back(record.name);
  }
  std::sort(names.begin(), names.end());
  if (IsBookFile(format)) {
    EXPECT_EQ(names, std::vector<std::string>{""});
  } else {
    EXPECT_EQ(names, Names(path));
  }
}

// Today as the date half of a zip entry's DOS time stamp.
unsigned long TodayDosDate() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  return static_cast<unsigned long>(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) |
                                    local.tm_mday);
}

class BookWritingTest : public ::testing::TestWithParam<BookFormat> {};

TEST_P(BookWritingTest, HoldsEveryPageInOrderAndSaysWhatItWrote) {
  TempFolder folder;
  // The second page failed: a folder book keeps its number free, a book
  // file numbers its entries by reading order alone.
  std::vector<BookPage> pages = ThreePages();
  pages[0].number = 0;
  pages[1].number = 2;
  const std::string book = folder / "book";
  const BookContent content = WriteBook(GetParam(), book, Info(), pages);
  ExpectContentOnDisk(GetParam(), book, content);

  // A PDF's pages are images, not files: pdf_book_test reads them back.
  if (GetParam() == BookFormat::kPdf) return;
  const std::vector<std::string> names =
      IsBookFile(GetParam()) ? std::vector<std::string>{"000000.png", "000001.png", "000002.png"}
                             : std::vector<std::string>{"000000.png", "000002.png", "000003.png"};
  const auto held = PagesIn(GetParam(), book);
  ASSERT_EQ(held.size(), pages.size());
  for (size_t i = 0; i < pages.size(); ++i) {
    EXPECT_EQ(held[i].first, names[i]);
    EXPECT_TRUE(held[i].second == pages[i].bytes) << "page " << i;
  }
  EXPECT_EQ(Names(folder.path()), std::vector<std::string>{"book"});
}

TEST_P(BookWritingTest, SameInputGivesTheSameBytes) {
  TempFolder folder;
  const std::vector<BookPage> pages = ThreePages();
  const BookContent first = WriteBook(GetParam(), folder / "first", Info(), pages);
  const BookContent second = WriteBook(GetParam(), folder / "second", Info(), pages);
  ExpectContentOnDisk(GetParam(), folder / "first", first);
  ExpectContentOnDisk(GetParam(), folder / "second", second);
  EXPECT_EQ(first, second);
  if (!IsZipFile(GetParam())) return;
  // Two writes a moment apart cannot tell a fixed date from the clock; a
  // rebuild tomorrow would. No entry may carry the day it was written.
  for (const ZipEntry& entry : ReadZip(folder / "first")) {
    EXPECT_NE(entry.dosDate >> 16, TodayDosDate()) << entry.name;
  }
}

TEST_P(BookWritingTest, LeavesNothingWhenNotFinishedOrEmpty) {
  TempFolder folder;
  SystemDisk disk;
  {
    std::unique_ptr<BookWriter> writer =
        StartBookWriter(disk, GetParam(), folder / "book", "Vol 1", Info(), true);
    for (const BookPage& page : ThreePages()) writer->AddPage(page);
  }
  EXPECT_EQ(Names(folder.path()), std::vector<std::string>{});

  try {
    WriteBook(disk, GetParam(), folder / "1.book", Info(), {}, "Vol 1");
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& error) {
    // The path may be a staging path the user never sees; the book's name is what they know.
    EXPECT_EQ(std::string(error.what()), "Vol 1: the book has no pages");
  }
  EXPECT_EQ(Names(folder.path()), std::vector<std::string>{});
}

TEST_P(BookWritingTest, NeverTouchesWhatIsAtThePathAlready) {
  TempFolder folder;
  SystemDisk disk;
  ASSERT_EQ(WriteNewFile(disk, folder / "taken", "keep me"), 0);
  try {
    WriteBook(disk, GetParam(), folder / "taken", Info(), ThreePages());
    ADD_FAILURE() << "no exception";
  } catch (const DiskError& error) {
    EXPECT_EQ(error.systemError(), EEXIST);
    EXPECT_NE(std::string(error.what()).find(folder / "taken"), std::string::npos) << error.what();
  }
  EXPECT_EQ(FileBytes(folder / "taken"), "keep me");
}

// Every write, sync and folder creation a book makes, failed in turn with
// the errors a full, broken or read-only disk gives. Removal is only ever
// the clean-up after such a failure, so a good run has no removal to fail.
TEST_P(BookWritingTest, EveryDiskFailureThrowsItsErrnoAndLeavesNothing) {
  const std::vector<BookPage> pages = ThreePages();
  FaultyDisk counter;
  {
    TempFolder folder;
    WriteBook(counter, GetParam(), folder / "book", Info(), pages);
  }
  const FaultyDisk::Call calls[] = {FaultyDisk::Call::kWrite, FaultyDisk::Call::kSync,
                                    FaultyDisk::Call::kMakeFolder, FaultyDisk::Call::kRemove};
  const int errors[] = {ENOSPC, EIO, EROFS, ENAMETOOLONG};
  // Every format writes each page as it comes (a PDF and an AZW3 to their
  // spill), so a disk that fills mid-book is met there too.
  EXPECT_GT(counter.Calls(FaultyDisk::Call::kWrite), static_cast<int>(pages.size()));
  EXPECT_EQ(counter.Calls(FaultyDisk::Call::kRemove), 0);
  int points = 0;
  for (const FaultyDisk::Call call : calls) {
    for (int nth = 1; nth <= counter.Calls(call); ++nth) {
      const int error = errors[points++ % 4];
      SCOPED_TRACE("call kind " + std::to_string(static_cast<int>(call)) + ", number " +
                   std::to_string(nth) + ": " + std::strerror(error));
      TempFolder folder;
      FaultyDisk disk({call, nth, error, false});
      const std::string book = folder / "book";
      try {
        WriteBook(disk, GetParam(), book, Info(), pages);
        ADD_FAILURE() << "no exception";
      } catch (const DiskError& thrown) {
        EXPECT_EQ(thrown.systemError(), error) << thrown.what();
        const std::string message = thrown.what();
        EXPECT_NE(message.find(book), std::string::npos) << message;
        EXPECT_NE(message.find(std::strerror(error)), std::string::npos) << message;
      }
      EXPECT_TRUE(disk.Fired());
      EXPECT_EQ(Names(folder.path()), std::vector<std::string>{});
    }
  }
  EXPECT_GT(points, 0);
}

// The bytes at `path` so far: the book file's, or its folder's files'.
std::uintmax_t BytesAt(const std::string& path) {
  if (std::filesystem::is_regular_file(path)) return std::filesystem::file_size(path);
  std::uintmax_t bytes = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(path)) {
    if (entry.is_regular_file()) bytes += entry.file_size();
  }
  return bytes;
}

// What the table says of the writer: one file or a folder of pages, and
// whether the pages wait (in a spill file beside it) for Finish or reach
// the book as they come.
TEST_P(BookWritingTest, IsTheShapeTheFormatTableGivesIt) {
  const BookFormatRow& row = BookFormatRowOf(GetParam());
  TempFolder folder;
  FaultyDisk disk;
  const std::string book = folder / "book";
  {
    std::unique_ptr<BookWriter> writer =
        StartBookWriter(disk, GetParam(), book, "Vol 1", Info(), false);
    const std::uintmax_t bytesBefore = BytesAt(book);
    for (const BookPage& page : ThreePages()) writer->AddPage(page);
    EXPECT_EQ(BytesAt(book) == bytesBefore, row.holdsEveryPage);
    writer->Finish();
  }
  EXPECT_EQ(std::filesystem::is_regular_file(book), row.oneFile);
  EXPECT_EQ(std::filesystem::is_directory(book), !row.oneFile);
}

INSTANTIATE_TEST_SUITE_P(Formats, BookWritingTest, ::testing::ValuesIn(TableFormats()),
                         ParamName);

TEST(FolderBook, KindleFilesNameTheFolderAndItsFirstPage) {
  TempFolder folder;
  SystemDisk disk;
  std::vector<BookPage> pages = ThreePages();
  pages[0].number = 1;  // the first page failed: the files still name page 0
  const BookContent content = WriteBook(disk, BookFormat::kFolder, folder / "staged", Info(), pages, "Vol1_2");
  ExpectContentOnDisk(BookFormat::kFolder, folder / "staged", content);
  EXPECT_EQ(FileBytes(folder / "staged/Vol1_2.manga"), " ");
  EXPECT_EQ(FileBytes(folder / "staged/Vol1_2.manga_save"), "LAST=/mnt/us/pictures/Vol1_2/000000.png");

  WriteBook(disk, BookFormat::kFolder, folder / "plain", Info(), pages, "Vol1_2", false);
  EXPECT_EQ(Names(folder / "plain"),
            (std::vector<std::string>{"000001.png", "000002.png", "000003.png"}));
}

TEST(BookFormat, NamesFollowTheSetting) {
  struct Case {
    const char* setting;
    BookFormat format;
    const char* outputName;
  };
  const Case cases[] = {{"folder", BookFormat::kFolder, "Vol 1"},
                        {"cbz", BookFormat::kCbz, "Vol 1.cbz"},
                        {"epub", BookFormat::kEpub, "Vol 1.epub"},
                        {"kepub", BookFormat::kKepub, "Vol 1.kepub.epub"},
                        {"azw3", BookFormat::kAzw3, "Vol 1.azw3"},
                        {"mobi", BookFormat::kMobi, "Vol 1.mobi"},
                        {"pdf", BookFormat::kPdf, "Vol 1.pdf"},
                        {"", BookFormat::kFolder, "Vol 1"}};
  for (const Case& c : cases) {
    EXPECT_EQ(BookFormatOf(c.setting), c.format) << c.setting;
    EXPECT_EQ(BookOutputName("Vol 1", c.format), c.outputName) << c.setting;
  }
}

}  // namespace
