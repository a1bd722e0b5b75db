// How often a run opens a book in one file, counted by the kernel
// (inotify's IN_OPEN), outside the program: the scan lists it and takes its
// ComicInfo.xml on the way, the run reads its pages; twice in all. A file
// changed after the scan is listed again, and its new pages converted.
#include <archive.h>
#include <archive_entry.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "batch/conversion_run.h"
#include "batch/scan_folder_tree.h"
#include "batch_test_support.h"
#include "open_counter.h"
#include "tests/source/archive_test_support.h"

namespace {

namespace fs = boost::filesystem;
using test_support::ReadBytes;
using test_support::WritePage;
using test_support::WriteText;

class QuietObserver : public RunObserver {
 public:
  void OnProgressRange(int) override {}
  void OnMessage(const std::string&) override {}
  void OnRunStarted() override {}
  void OnStatusText(const std::string&) override {}
  void OnProblem(const RunProblem& problem) override { problems.push_back(problem); }
  void OnRunFinished(const RunSummary&) override {}

  std::vector<RunProblem> problems;
};

std::string ComicInfo(const std::string& title) {
  return "<?xml version=\"1.0\"?>\n<ComicInfo><Title>" + title + "</Title></ComicInfo>\n";
}

// The ComicInfo.xml of a CBZ the run wrote, by libarchive.
std::string ComicInfoOf(const std::string& cbz) {
  archive* reader = archive_read_new();
  archive_read_support_format_zip(reader);
  std::string xml;
  if (archive_read_open_filename(reader, cbz.c_str(), 16384) == ARCHIVE_OK) {
    archive_entry* entry = nullptr;
    while (archive_read_next_header(reader, &entry) == ARCHIVE_OK) {
      if (std::string(archive_entry_pathname(entry)) != "ComicInfo.xml") continue;
      char chunk[4096];
      for (la_ssize_t got; (got = archive_read_data(reader, chunk, sizeof chunk)) > 0;) {
        xml.append(chunk, static_cast<std::size_t>(got));
      }
    }
  }
  archive_read_free(reader);
  return xml;
}

struct Book {
  std::string file;      // in the source folder
  std::string title;     // its ComicInfo.xml's, or "" for none
  int pages;
};

RunRequest Request(const std::string& source, const std::string& output, int imageCount) {
  RunRequest request;
  request.sourceFolder = source;
  request.outputFolder = output;
  request.settings.deviceWidth = 30;
  request.settings.deviceHeight = 40;
  request.settings.format = BookFormat::kCbz;
  request.settings.numberOfThreads = 2;
  request.imageCount = imageCount;
  return request;
}

TEST(ArchiveReads, ABookFileIsOpenedTwiceOnceForItsListingAndComicInfoOnceForItsPages) {
  test_support::TempFolder temp;
  const std::string source = temp / "Library";
  fs::create_directories(source);
  std::vector<TestEntry> pages;
  for (int k = 1; k <= 5; ++k) {
    const std::string page = temp / ("p" + std::to_string(k) + ".png");
    WritePage(page, 40, 40 + 5 * k);
    pages.emplace_back("p" + std::to_string(k) + ".png", ReadBytes(page));
  }
  struct Format {
    const char* format;
    const char* options;
    const char* extension;
  };
  const Format formats[] = {{"zip", "zip:compression=store", ".cbz"},
                            {"zip", "", ".zip"},
                            {"7zip", "", ".cb7"},
                            {"pax", "", ".cbt"}};
  std::vector<Book> books;
  for (const Format& format : formats) {
    // ComicInfo.xml between the pages, stored in reading order.
    std::vector<TestEntry> entries(pages.begin(), pages.begin() + 2);
    const std::string title = std::string("Stored as ") + format.extension;
    entries.emplace_back("ComicInfo.xml", ComicInfo(title));
    entries.insert(entries.end(), pages.begin() + 2, pages.end());
    const std::string bytes = ArchiveBytes(format.format, entries, format.options);
    ASSERT_FALSE(bytes.empty()) << format.extension;
    const std::string file = std::string("book-") + (format.extension + 1) + format.extension;
    WriteText(source + "/" + file, bytes);
    books.push_back({file, title, 5});
  }
  WriteText(source + "/plain.cbz", ArchiveBytes("zip", pages));
  books.push_back({"plain.cbz", "", 5});
  // A PDF of single images: qpdf lists it, and qpdf reads its images.
  fs::copy_file(TestDataFile("jpeg-and-png-pages.pdf"), source + "/images.pdf");
  books.push_back({"images.pdf", "", 4});
  const std::string corpus = CorpusFolder("archives/B02_CaptainScience-cix.cbz");
  if (fs::exists(corpus)) {
    fs::copy_file(corpus, source + "/captain.cbz");
    books.push_back({"captain.cbz", "The Beginning; The End", 5});
  } else {
    ASSERT_EQ(std::getenv("CI"), nullptr) << corpus << " is missing";
  }

  test_support::OpenCounter counter;
  for (const Book& book : books) ASSERT_TRUE(counter.Watch(source + "/" + book.file)) << book.file;
  const FolderScan scan = ScanFolderTree(source);
  const RunRequest request = Request(source, temp / "Out", scan.imageCount);
  QuietObserver observer;
  ConversionRun run(scan.root, request, observer);
  const std::optional<RunSummary> summary = run.RunConversion();
  ASSERT_TRUE(summary);
  for (const RunProblem& problem : observer.problems) ADD_FAILURE() << problem.path << ": " << problem.reason;

  const std::map<std::string, int> opens = counter.Opens();
  int pagesWanted = 0;
  for (const Book& book : books) {
    SCOPED_TRACE(book.file);
    pagesWanted += book.pages;
    const auto found = opens.find(source + "/" + book.file);
    ASSERT_NE(found, opens.end());
    EXPECT_EQ(found->second, 2);
    if (book.title.empty()) continue;
    const std::string name = book.file.substr(0, book.file.rfind('.'));
    EXPECT_NE(ComicInfoOf(temp / ("Out/" + name + ".cbz")).find("<Title>" + book.title + "</Title>"),
              std::string::npos);
  }
  EXPECT_EQ(summary->pagesConverted, pagesWanted);
  EXPECT_EQ(summary->pagesFailed, 0);
}

TEST(ArchiveReads, ABookFileChangedSinceTheScanIsListedAgain) {
  test_support::TempFolder temp;
  const std::string source = temp / "Library";
  fs::create_directories(source);
  std::vector<TestEntry> pages;
  for (int k = 1; k <= 4; ++k) {
    const std::string page = temp / ("p" + std::to_string(k) + ".png");
    WritePage(page, 40, 50);
    pages.emplace_back("p" + std::to_string(k) + ".png", ReadBytes(page));
  }
  const std::string book = source + "/book.cbz";
  WriteText(book, ArchiveBytes("zip", {pages[0], pages[1]}));
  const FolderScan scan = ScanFolderTree(source);
  ASSERT_EQ(scan.imageCount, 2);
  // Written again after the scan, with other pages and a ComicInfo.xml.
  std::vector<TestEntry> entries = {pages[2], pages[3], pages[0], {"ComicInfo.xml", ComicInfo("Later")}};
  WriteText(book, ArchiveBytes("zip", entries));

  test_support::OpenCounter counter;
  ASSERT_TRUE(counter.Watch(book));
  const RunRequest request = Request(source, temp / "Out", scan.imageCount);
  QuietObserver observer;
  ConversionRun run(scan.root, request, observer);
  const std::optional<RunSummary> summary = run.RunConversion();
  ASSERT_TRUE(summary);
  EXPECT_EQ(summary->pagesConverted, 3);
  EXPECT_EQ(summary->pagesFailed, 0);
  EXPECT_EQ(counter.Opens()[book], 2);  // listed, then its pages
  EXPECT_NE(ComicInfoOf(temp / "Out/book.cbz").find("<Title>Later</Title>"), std::string::npos);
}

}  // namespace
