// A read that fails in the middle of a book, in every kind of source: the
// page or book fails with the disk's words (never a blank or half page
// counted as converted), the other books of the run are converted as
// without the fault, and the next run on a sound disk gives every book.

#include <cerrno>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "../support/faulty_disk.h"
#include "batch/conversion_run.h"
#include "batch/scan_folder_tree.h"
#include "batch_test_support.h"
#include "collecting_observer.h"
#include "tests/source/archive_test_support.h"

namespace {

namespace fs = boost::filesystem;
using test_support::CollectingObserver;
using test_support::ReadBytes;
using test_support::TempFolder;
using test_support::WriteText;

// A page of noise, which no compression shrinks: larger than one read of
// the file, so that a read can fail in its middle.
std::string NoisePage(unsigned seed) {
  VImage page(300, 300, 1, 1, 0);
  unsigned state = seed;
  cimg_forXY(page, x, y) {
    state = state * 1103515245u + 12345u;
    page(x, y) = static_cast<unsigned char>(state >> 16);
  }
  TempFolder temp;
  const std::string path = temp / "page.png";
  page.save_png(path.c_str());
  return ReadBytes(path);
}

// Every file below `root`, relative, with its bytes.
std::map<std::string, std::string> Files(const std::string& root) {
  std::map<std::string, std::string> files;
  if (!fs::exists(root)) return files;
  for (fs::recursive_directory_iterator it(root), end; it != end; ++it) {
    const std::string entry = it->path().string().substr(root.size() + 1);
    if (entry.rfind(".vellora", 0) == 0 || !fs::is_regular_file(it->symlink_status())) continue;
    files[entry] = ReadBytes(it->path().string());
  }
  return files;
}

// Those of one book's output folder.
std::map<std::string, std::string> BookOf(const std::map<std::string, std::string>& files,
                                          const std::string& book, bool wanted) {
  std::map<std::string, std::string> picked;
  for (const auto& [entry, bytes] : files) {
    if ((entry.rfind(book + "/", 0) == 0) == wanted) picked[entry] = bytes;
  }
  return picked;
}

struct SourceCase {
  const char* book;   // the book's output folder
  const char* where;  // what the source's paths hold
};

const SourceCase kSources[] = {
    {"Folder", "/Folder/"}, {"Zip", "/Zip.cbz"}, {"Seven", "/Seven.cb7"},
    {"Tar", "/Tar.cbt"},    {"Doc", "/Doc.pdf"},
};

class SourceReadFaults : public ::testing::Test {
 protected:
  std::string Source() const { return m_temp / "Scans"; }
  std::string Output() const { return m_temp / "out"; }

  void SetUp() override {
    const std::vector<TestEntry> pages = {{"p1.png", NoisePage(1)}, {"p2.png", NoisePage(2)}};
    for (const TestEntry& page : pages) WriteText(Source() + "/Folder/" + page.name, page.bytes);
    WriteText(Source() + "/Zip.cbz", ArchiveBytes("zip", pages));
    WriteText(Source() + "/Seven.cb7", ArchiveBytes("7zip", pages));
    WriteText(Source() + "/Tar.cbt", ArchiveBytes("ustar", pages));
    fs::copy_file(std::string(VELLORA_SOURCE_DIR) + "/tests/source/data/jpeg-and-png-pages.pdf",
                  Source() + "/Doc.pdf");
  }

  std::optional<RunSummary> RunOn(Disk& disk) {
    const FolderScan scan = ScanFolderTree(Source());
    RunRequest request;
    request.sourceFolder = Source();
    request.outputFolder = Output();
    request.settings.deviceWidth = 30;
    request.settings.deviceHeight = 40;
    request.settings.numberOfThreads = 2;
    m_observer = CollectingObserver();
    ConversionRun run(scan.root, request, m_observer, disk);
    return run.RunConversion();
  }

  TempFolder m_temp;
  CollectingObserver m_observer;
};

TEST_F(SourceReadFaults, AFailedReadFailsItsBookWithTheDisksWordsAndTheNextRunConvertsIt) {
  FaultyDisk sound;
  const std::optional<RunSummary> clean = RunOn(sound);
  ASSERT_TRUE(clean);
  ASSERT_FALSE(clean->HasProblems());
  const std::map<std::string, std::string> expected = Files(Output());
  const std::string reason = std::strerror(EIO);

  for (const SourceCase& source : kSources) {
    fs::remove_all(Output());
    FaultyDisk counting(FaultyDisk::Fault(FaultyDisk::Call::kRead, 0, 0, false, false, source.where));
    ASSERT_TRUE(RunOn(counting));
    const int reads = counting.Calls(FaultyDisk::Call::kRead);
    // A book file the scan listed is read by the run once more, for its
    // pages: a small one in a single read.
    ASSERT_GE(reads, 1) << source.book << ": the book is not read through the disk";
    ASSERT_FALSE(BookOf(expected, source.book, true).empty()) << source.book;

    for (int nth = 1; nth <= reads; ++nth) {
      const std::string label = std::string(source.book) + " read #" + std::to_string(nth);
      fs::remove_all(Output());
      FaultyDisk disk(FaultyDisk::Fault(FaultyDisk::Call::kRead, nth, EIO, false, false, source.where));
      const std::optional<RunSummary> summary = RunOn(disk);
      ASSERT_TRUE(summary) << label;
      ASSERT_TRUE(disk.Fired()) << label;

      bool said = false;
      for (const RunProblem& problem : summary->problems) {
        said = said || problem.reason.find(reason) != std::string::npos;
      }
      EXPECT_TRUE(said) << label << ": the disk's reason is not told: "
                        << (summary->problems.empty() ? "" : summary->problems.front().reason);
      EXPECT_GE(summary->pagesFailed + summary->pagesNotConverted + summary->foldersSkipped, 1)
          << label;
      EXPECT_EQ(summary->pagesConverted + summary->pagesFailed + summary->pagesNotConverted,
                clean->pagesConverted)
          << label;
      const std::map<std::string, std::string> after = Files(Output());
      // The other books are whole; of this one, only pages that are as
      // they would be without the fault.
      EXPECT_EQ(BookOf(after, source.book, false), BookOf(expected, source.book, false)) << label;
      for (const auto& [entry, bytes] : BookOf(after, source.book, true)) {
        const auto same = expected.find(entry);
        const bool page = entry.size() > 4 && entry.substr(entry.size() - 4) == ".png";
        if (page) {
          EXPECT_TRUE(same != expected.end() && same->second == bytes) << label << ": " << entry;
        }
      }

      FaultyDisk again;
      const std::optional<RunSummary> next = RunOn(again);
      ASSERT_TRUE(next) << label;
      EXPECT_EQ(Files(Output()), expected) << label << ": the next run does not convert it";
    }
  }
}

}  // namespace
