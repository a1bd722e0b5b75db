// What a run says of the crushing pass when pngcrush or the disk under it
// fails: a full disk fails the book with the disk's reason (never pages
// "kept unshrunk" of a book that was not written), and a page pngcrush
// could not shrink is named as the user knows it, with pngcrush's own words.

#include <cerrno>
#include <string>
#include <vector>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "../support/faulty_disk.h"
#include "batch/conversion_run.h"
#include "batch/scan_folder_tree.h"
#include "batch_test_support.h"
#include "collecting_observer.h"
#include "platform/program_location.h"

namespace {

namespace fs = boost::filesystem;
using test_support::CollectingObserver;
using test_support::TempFolder;
using test_support::WritePage;
using test_support::WriteScript;
using Call = FaultyDisk::Call;

class CrushOutcomes : public ::testing::Test {
 protected:
  void SetUp() override {
    WritePage(Source() + "/a.png", 40, 60);
    WritePage(Source() + "/b.png", 50, 60);
    m_settings.deviceWidth = 30;
    m_settings.deviceHeight = 40;
    m_settings.numberOfThreads = 2;
    m_settings.usePngcrush = true;
    m_settings.createKindleFiles = false;
  }

  std::string Source() const { return m_temp / "Scans/Series"; }
  std::string Output() const { return m_temp / "out"; }

  // A stand-in pngcrush: `body` once for each file after "-d DIR", with $f
  // the file and $out its place in DIR; it always exits with 0, as
  // pngcrush does on a full disk.
  void UsePngcrush(const std::string& body) {
    m_pngcrush = m_temp / "tools/pngcrush";
    WriteScript(m_pngcrush, "while [ \"$1\" != -d ]; do shift; done; d=$2; shift 2\n"
                            "for f in \"$@\"; do out=\"$d/${f##*/}\"; " + body + "; done\nexit 0\n");
  }

  std::optional<RunSummary> RunOn(Disk& disk) {
    fs::remove_all(Output());
    const FolderScan scan = ScanFolderTree(Source());
    RunRequest request;
    request.sourceFolder = Source();
    request.outputFolder = Output();
    request.pngcrushPath = m_pngcrush;
    request.settings = m_settings;
    request.imageCount = scan.imageCount;
    m_observer = CollectingObserver();
    ConversionRun run(scan.root, request, m_observer, disk);
    return run.RunConversion();
  }

  int Count(RunProblem::Kind kind) const {
    int count = 0;
    for (const RunProblem& problem : m_observer.problems) count += problem.kind == kind;
    return count;
  }

  TempFolder m_temp;
  ConversionSettings m_settings;
  std::string m_pngcrush;
  CollectingObserver m_observer;
};

// pngcrush's copy missing, empty or cut off, or the rename of a good copy
// over its page refused: on a full disk the book fails for the disk; on a
// sound one (or with another error) the pages are kept unshrunk and the
// book is written.
TEST_F(CrushOutcomes, AFullDiskFailsTheBookAndNoPageCountsAsKeptUnshrunk) {
  struct Case {
    std::string pngcrush;  // what the stand-in does for each file
    Call call;             // the call that meets the fault, in pngcrush's folder
    int error;
  };
  const Case cases[] = {
      {":", Call::kWrite, ENOSPC},
      {": > \"$out\"", Call::kWrite, EDQUOT},
      {"head -c 60 \"$f\" > \"$out\"", Call::kWrite, ENOSPC},
      {"cp \"$f\" \"$out\"", Call::kRename, ENOSPC},
      {"cp \"$f\" \"$out\"", Call::kRename, EIO},
      {": > \"$out\"", Call::kWrite, 0},
  };
  for (const Case& c : cases) {
    const std::string label = c.pngcrush + " / " + std::to_string(static_cast<int>(c.call)) +
                              " " + std::to_string(c.error);
    UsePngcrush(c.pngcrush);
    // ".pages.out": the folder pngcrush writes its copies into.
    FaultyDisk disk({c.call, c.error ? 1 : 0, c.error, true, false, ".pages.out"});
    const auto summary = RunOn(disk);
    ASSERT_TRUE(summary) << label;
    for (const RunProblem& problem : summary->problems) {
      EXPECT_EQ((problem.path + problem.reason).find("staging"), std::string::npos)
          << label << ": " << problem.path << ": " << problem.reason;
    }
    if (c.error == ENOSPC || c.error == EDQUOT) {
      EXPECT_TRUE(disk.Fired()) << label;
      EXPECT_TRUE(summary->outputFull) << label;
      EXPECT_EQ(Count(RunProblem::Kind::OutputFull), 1) << label;
      EXPECT_EQ(Count(RunProblem::Kind::CrushFailed), 0) << label;
      EXPECT_EQ(summary->pagesCrushed, 0) << label;
      EXPECT_EQ(summary->pagesNotCrushed, 0) << label;
      EXPECT_EQ(summary->pagesConverted, 0) << label;
      EXPECT_FALSE(fs::exists(Output() + "/Series")) << label;
    } else {
      EXPECT_FALSE(summary->outputFull) << label;
      EXPECT_EQ(Count(RunProblem::Kind::CrushFailed), 2) << label;
      EXPECT_EQ(summary->pagesNotCrushed, 2) << label;
      EXPECT_EQ(summary->pagesConverted, 2) << label;
      EXPECT_TRUE(fs::exists(Output() + "/Series/000001.png")) << label;
    }
  }
}

// Debian's pngcrush, given an option it does not know: it reads
// "-nosuchoption" as "-n" and writes nothing, and says nothing of it. Each
// page is named by its book and its source file, and the reason is no
// timing line but what pngcrush was given.
TEST_F(CrushOutcomes, APageNotCrushedIsNamedByItsBookAndSourceFile) {
  m_pngcrush = FindProgramOnPath("pngcrush");
  ASSERT_FALSE(m_pngcrush.empty()) << "scripts/setup.sh installs pngcrush";
  m_settings.crusherOptions = "-nosuchoption";
  m_settings.format = BookFormat::kCbz;
  SystemDisk disk;
  const auto summary = RunOn(disk);
  ASSERT_TRUE(summary);
  EXPECT_EQ(summary->pagesNotCrushed, 2);
  std::vector<std::string> reasons;
  for (const RunProblem& problem : summary->problems) {
    if (problem.kind != RunProblem::Kind::CrushFailed) continue;
    EXPECT_EQ(problem.path, Output() + "/Series.cbz");
    EXPECT_EQ(problem.reason.find("CPU time"), std::string::npos) << problem.reason;
    EXPECT_NE(problem.reason.find("its options: -nosuchoption"), std::string::npos) << problem.reason;
    reasons.push_back(problem.reason);
  }
  ASSERT_EQ(reasons.size(), 2u);
  EXPECT_EQ(reasons[0].rfind("page 1 (" + Source() + "/a.png): pngcrush wrote no shrunk copy", 0), 0u)
      << reasons[0];
  EXPECT_EQ(reasons[1].rfind("page 2 (" + Source() + "/b.png): ", 0), 0u) << reasons[1];
}

}  // namespace
