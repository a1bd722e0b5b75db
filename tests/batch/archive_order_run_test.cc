// Archives that store their pages out of reading order, converted at every
// thread count: every run must reach its end, with each book's pages those
// of the same pages in a folder, in the same order.

#include <archive.h>
#include <archive_entry.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "batch/conversion_run.h"
#include "batch/folder_paths.h"
#include "batch/scan_folder_tree.h"
#include "batch_test_support.h"
#include "tests/source/archive_test_support.h"

namespace {

namespace fs = boost::filesystem;
using test_support::ReadBytes;
using test_support::WritePage;
using test_support::WriteText;

// A run that has not ended by then is stuck, whatever the machine: a run
// here converts a few dozen pages of 40 x 100 pixels.
constexpr std::chrono::minutes kStuck{3};

class CountingObserver : public RunObserver {
 public:
  void OnProgressRange(int) override {}
  void OnMessage(const std::string&) override {}
  void OnRunStarted() override {}
  void OnStatusText(const std::string&) override {}
  void OnProblem(const RunProblem& problem) override { problems.push_back(problem); }
  void OnRunFinished(const RunSummary&) override {}

  std::vector<RunProblem> problems;
};

// Runs the conversion on a thread of its own and waits for it: a run still
// going after kStuck fails the test, and is then stopped so that the test
// ends (a feeder waiting for room looks at the stop on its tick).
std::optional<RunSummary> RunWatched(ConversionRun& run) {
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
  std::optional<RunSummary> summary;
  std::thread worker([&] {
    std::optional<RunSummary> result = run.RunConversion();
    std::lock_guard<std::mutex> lock(mutex);
    summary = std::move(result);
    done = true;
    ended.notify_all();
  });
  {
    std::unique_lock<std::mutex> lock(mutex);
    if (!ended.wait_for(lock, kStuck, [&] { return done; })) {
      ADD_FAILURE() << "the run is stuck";
      lock.unlock();
      run.RequestStop();
    }
  }
  worker.join();
  return summary;
}

// The bytes of every file of a book folder, by name.
std::map<std::string, std::string> BookFiles(const std::string& folder) {
  std::map<std::string, std::string> files;
  if (!fs::is_directory(folder)) return files;
  for (fs::directory_iterator it(folder), end; it != end; ++it) {
    files[it->path().filename().string()] = ReadBytes(it->path().string());
  }
  return files;
}

// The pages of a real archive, as files in a folder, by libarchive.
void UnpackPages(const std::string& archivePath, const std::string& folder) {
  archive* reader = archive_read_new();
  archive_read_support_format_all(reader);
  archive_read_support_filter_all(reader);
  ASSERT_EQ(archive_read_open_filename(reader, archivePath.c_str(), 16384), ARCHIVE_OK) << archivePath;
  fs::create_directories(folder);
  archive_entry* entry = nullptr;
  while (archive_read_next_header(reader, &entry) == ARCHIVE_OK) {
    const std::string name = archive_entry_pathname(entry);
    const std::string leaf = name.substr(name.rfind('/') + 1);
    if (archive_entry_filetype(entry) != AE_IFREG || leaf.size() < 4 ||
        leaf.substr(leaf.size() - 4) != ".jpg") {
      continue;
    }
    std::string bytes;
    char buffer[16384];
    for (la_ssize_t got; (got = archive_read_data(reader, buffer, sizeof buffer)) > 0;) {
      bytes.append(buffer, static_cast<std::size_t>(got));
    }
    WriteText(folder + "/" + leaf, bytes);
  }
  archive_read_free(reader);
}

struct StoredOrder {
  const char* name;
  std::vector<int> pages;  // page k is p<k>.png
};

const StoredOrder kOrders[] = {
    {"sorted", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
    {"reverse", {12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}},
    {"glob", {1, 10, 11, 12, 2, 3, 4, 5, 6, 7, 8, 9}},
    {"hash", {7, 3, 11, 1, 9, 5, 12, 2, 10, 6, 4, 8}},
};

struct Format {
  const char* format;
  const char* options;
  const char* extension;
};

const Format kFormats[] = {{"zip", "zip:compression=store", ".cbz"},
                           {"7zip", "", ".cb7"},
                           {"pax", "", ".cbt"}};

// The table: every stored order in every format, the real RAR archives of
// the shared corpus and ComicTagger's RAR stored out of order, all books of
// one tree, converted at one to eight threads.
TEST(ArchiveOrderRun, EveryStoredOrderConvertsToTheEndAtEveryThreadCount) {
  test_support::TempFolder temp;
  const std::string source = temp / "Library";
  const std::string pages = temp / "Pages";
  // Each page a different height, so that a page in the wrong place shows.
  for (int k = 1; k <= 12; ++k) {
    WritePage(pages + "/p" + std::to_string(k) + ".png", 40, 40 + 5 * k);
  }
  fs::create_directories(source + "/Folder");
  for (int k = 1; k <= 12; ++k) {
    const std::string name = "p" + std::to_string(k) + ".png";
    fs::copy_file(pages + "/" + name, source + "/Folder/" + name);
  }
  std::vector<std::string> archiveBooks;
  for (const Format& format : kFormats) {
    for (const StoredOrder& order : kOrders) {
      std::vector<TestEntry> entries;
      for (const int k : order.pages) {
        const std::string name = "p" + std::to_string(k) + ".png";
        entries.emplace_back(name, ReadBytes(pages + "/" + name));
      }
      const std::string book = std::string(order.name) + "-" + format.format;
      const std::string bytes = ArchiveBytes(format.format, entries, format.options);
      ASSERT_FALSE(bytes.empty()) << book;
      WriteText(source + "/" + book + format.extension, bytes);
      archiveBooks.push_back(book);
    }
  }
  const std::string corpusRar = CorpusFolder("archives/B05_CaptainScience-cbi.cbr");
  const bool haveCorpus = fs::exists(corpusRar);
  if (!haveCorpus) {
    ASSERT_EQ(std::getenv("CI"), nullptr) << corpusRar << " is missing";
  }
  if (haveCorpus) {
    fs::copy_file(corpusRar, source + "/Captain.cbr");
    UnpackPages(corpusRar, source + "/Captain pages");
  }
  fs::copy_file(TestDataFile("rar5-out-of-order.cbr"), source + "/Stand-ins.cbr");

  for (int threads = 1; threads <= 8; ++threads) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    const std::string output = temp / ("Out" + std::to_string(threads));
    const FolderScan scan = ScanFolderTree(source);
    RunRequest request;
    request.sourceFolder = source;
    request.outputFolder = output;
    request.settings.deviceWidth = 30;
    request.settings.deviceHeight = 40;
    request.settings.createKindleFiles = false;
    request.settings.numberOfThreads = threads;
    request.imageCount = scan.imageCount;
    CountingObserver observer;
    ConversionRun run(scan.root, request, observer);

    const std::optional<RunSummary> summary = RunWatched(run);

    ASSERT_TRUE(summary);
    const std::map<std::string, std::string> folderBook = BookFiles(output + "/Folder");
    ASSERT_EQ(folderBook.size(), 12u);
    for (const std::string& book : archiveBooks) {
      EXPECT_TRUE(BookFiles(output + "/" + book) == folderBook) << book;
    }
    if (haveCorpus) {
      const std::map<std::string, std::string> captain = BookFiles(output + "/Captain");
      EXPECT_EQ(captain.size(), 5u);
      EXPECT_TRUE(captain == BookFiles(output + "/Captain pages"));
    }
    // Two bytes are no image: each stand-in fails, in its turn, and the
    // run goes on to its end all the same.
    int standInsFailed = 0;
    for (const RunProblem& problem : observer.problems) {
      if (problem.kind == RunProblem::Kind::PageFailed &&
          problem.path.find("Stand-ins.cbr") != std::string::npos) {
        ++standInsFailed;
      }
    }
    EXPECT_EQ(standInsFailed, 8);
    const int archivesAndFolder = static_cast<int>(archiveBooks.size()) + 1;
    EXPECT_EQ(summary->pagesConverted, 12 * archivesAndFolder + (haveCorpus ? 2 * 5 : 0));
    EXPECT_EQ(summary->pagesFailed, 8);
  }
}

}  // namespace
