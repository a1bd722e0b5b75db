// A rerun replaces its own earlier book after checking that it is still as
// Vellora made it: it reads and hashes that book once, when the book's name
// is chosen, and not again when the exchange is checked, unless it changed
// in between. The kernel counts the opens (inotify), outside the program.
#include <sys/stat.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "batch/conversion_run.h"
#include "batch/scan_folder_tree.h"
#include "batch_test_support.h"
#include "open_counter.h"

namespace {

namespace fs = boost::filesystem;
using test_support::WritePage;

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

std::optional<RunSummary> Convert(const std::string& source, const std::string& output,
                                  const std::string& format, QuietObserver& observer) {
  const FolderScan scan = ScanFolderTree(source);
  RunRequest request;
  request.sourceFolder = source;
  request.outputFolder = output;
  request.settings.deviceWidth = 30;
  request.settings.deviceHeight = 40;
  request.settings.format = *ParseFormatSetting(format);
  request.settings.createKindleFiles = false;
  request.imageCount = scan.imageCount;
  ConversionRun run(scan.root, request, observer);
  return run.RunConversion();
}

// An hour ago: a book made by an earlier run, long settled.
void MakeOld(const std::string& path) {
  fs::last_write_time(path, std::time(nullptr) - 3600);
}

struct Case {
  const char* format;
  std::vector<std::string> files;  // of the book, from the output root
};

TEST(ReplacedBookReads, ARerunReadsTheBookItReplacesOnce) {
  const Case cases[] = {{"cbz", {"Vol 1.cbz"}},
                        {"pdf", {"Vol 1.pdf"}},
                        {"folder", {"Vol 1/000000.png", "Vol 1/000001.png"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    test_support::TempFolder temp;
    const std::string source = temp / "Library";
    WritePage(source + "/Vol 1/p1.png", 40, 60);
    WritePage(source + "/Vol 1/p2.png", 40, 70);
    const std::string output = temp / "Out";
    QuietObserver first;
    ASSERT_TRUE(Convert(source, output, c.format, first));
    test_support::OpenCounter counter;
    for (const std::string& file : c.files) {
      MakeOld(output + "/" + file);
      ASSERT_TRUE(counter.Watch(output + "/" + file)) << file;
    }

    QuietObserver again;
    const std::optional<RunSummary> summary = Convert(source, output, c.format, again);
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->pagesConverted, 2);
    for (const RunProblem& problem : again.problems) {
      ADD_FAILURE() << problem.path << ": " << problem.reason;
    }
    // Replaced: the new book is there under the same name, the old one gone.
    for (const std::string& file : c.files) {
      EXPECT_TRUE(fs::exists(output + "/" + file)) << file;
      EXPECT_EQ(counter.Opens()[output + "/" + file], 1) << file;
    }
  }
}

// Without the hour: a book written a moment ago may still be being written
// within one tick of the file system's clock, so it is hashed again at the
// exchange, as any book was before.
TEST(ReplacedBookReads, ABookJustWrittenIsHashedAgainAtTheExchange) {
  test_support::TempFolder temp;
  const std::string source = temp / "Library";
  WritePage(source + "/Vol 1/p1.png", 40, 60);
  const std::string output = temp / "Out";
  QuietObserver first;
  ASSERT_TRUE(Convert(source, output, "cbz", first));
  const std::string book = output + "/Vol 1.cbz";
  test_support::OpenCounter counter;
  ASSERT_TRUE(counter.Watch(book));
  QuietObserver again;
  ASSERT_TRUE(Convert(source, output, "cbz", again));
  EXPECT_TRUE(again.problems.empty());
  EXPECT_EQ(counter.Opens()[book], 2);
}

}  // namespace
