#include "app/report_texts.h"

#include <gtest/gtest.h>

namespace {

using Kind = RunProblem::Kind;

RunSummary SummaryWith(std::vector<RunProblem> problems, int converted) {
  RunSummary summary;
  for (const RunProblem& problem : problems) {
    if (problem.kind == Kind::PageFailed) ++summary.pagesFailed;
    if (problem.kind == Kind::BookSkipped) ++summary.foldersSkipped;
  }
  summary.pagesConverted = converted;
  summary.pagesFound = converted + summary.pagesFailed;
  summary.problems = std::move(problems);
  return summary;
}

}  // namespace

TEST(RunEndText, SaysWhatTheVerdictCallsFor) {
  RunSummary clean = SummaryWith({}, 12);
  EXPECT_EQ(RunEndText(clean, {}, false), std::nullopt);

  RunSummary stopped = SummaryWith({}, 3);
  stopped.stopped = true;
  EXPECT_EQ(RunEndText(stopped, {}, false), "The conversion was stopped.");
  EXPECT_EQ(RunEndText(stopped, {}, true), std::nullopt) << "a closing window tells nothing";

  RunSummary empty;
  EXPECT_EQ(RunEndText(empty, {}, false),
            "The conversion is over: the checked folders hold no pages to convert.");

  RunSummary warned = SummaryWith({{Kind::PageWarning, "/src/a.jpg", "premature end"}}, 4);
  EXPECT_EQ(RunEndText(warned, {}, false),
            "The conversion is over: 4 of 4 pages converted.\n"
            "\n"
            "1 warning:\n"
            "/src/a.jpg: premature end");
}

TEST(RunEndText, ListsTheBatchGroupsWithTheScansSkippedFoldersFirst) {
  const RunSummary summary = SummaryWith(
      {
          {Kind::CrushFailed, "/out/Vol1/000001.png", "pngcrush: exit status 1"},
          {Kind::PageFailed, "/src/Vol1/b.png", "not a PNG file"},
          {Kind::BookSkipped, "/src/Gone", "it can not be listed: No such file"},
      },
      8);
  const auto text = RunEndText(summary, {{"/src/Locked", "Permission denied"}}, false);
  ASSERT_TRUE(text);
  EXPECT_EQ(text->rfind("The conversion is over: 8 of 9 pages converted.\n\n", 0), 0u) << *text;
  const auto locked = text->find("/src/Locked: Permission denied");
  const auto gone = text->find("/src/Gone: it can not be listed");
  ASSERT_NE(locked, std::string::npos) << *text;
  EXPECT_LT(locked, gone) << *text;
  EXPECT_NE(text->find("2 folders were skipped:"), std::string::npos) << *text;
}

// A full output disk: the window counts the pages the command line's summary
// counts (converted, failed, not converted), never "0 of 0".
TEST(RunEndText, CountsThePagesAFullDiskLeftAsTheCommandLineDoes) {
  struct Case {
    int converted, failed, notConverted;
    bool outputFull;
    const char* heading;
  } cases[] = {
      {0, 0, 108, true,
       "The conversion is over: 0 of 108 pages converted.\n"
       "The output file system is full: the run stopped after the pages in flight.\n"
       "Pages not converted: 108 (the run stopped first)."},
      {40, 2, 66, true,
       "The conversion is over: 40 of 108 pages converted.\n"
       "The output file system is full: the run stopped after the pages in flight.\n"
       "Pages not converted: 66 (the run stopped first)."},
      // A book that could not be written leaves its pages unconverted too.
      {5, 0, 3, false, "The conversion is over: 5 of 8 pages converted.\nPages not converted: 3."},
  };
  for (const Case& c : cases) {
    RunSummary summary;
    summary.pagesConverted = c.converted;
    summary.pagesFailed = c.failed;
    summary.pagesNotConverted = c.notConverted;
    summary.pagesFound = c.converted + c.failed + c.notConverted;
    summary.outputFull = c.outputFull;
    summary.problems.push_back({Kind::OutputFull, "/out", "No space left on device"});
    const auto text = RunEndText(summary, {}, false);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->rfind(std::string(c.heading) + "\n\n", 0), 0u) << *text;
  }
}

TEST(ReportGroupsText, ListsTheFirstLinesOfEachGroupAndCountsTheRest) {
  ReportGroup many{"12 pages could not be converted:", {}};
  for (int i = 0; i < 12; ++i) many.lines.push_back("p" + std::to_string(i) + ": bad");
  const ReportGroup one{"1 folder was skipped:", {"/src/x: gone"}};
  EXPECT_EQ(ReportGroupsText({many, one}),
            "\n\n12 pages could not be converted:\n"
            "p0: bad\np1: bad\np2: bad\np3: bad\np4: bad\np5: bad\np6: bad\np7: bad\np8: bad\n"
            "p9: bad\n"
            "... and 2 more.\n"
            "\n"
            "1 folder was skipped:\n"
            "/src/x: gone");
  EXPECT_EQ(ReportGroupsText({many}, 10).find("p10"), std::string::npos);
}

TEST(ScanReportText, NamesTheFoldersLeftOut) {
  EXPECT_EQ(ScanReportText({}), std::nullopt);
  EXPECT_EQ(ScanReportText({{"/src/Locked", "it can not be listed: Permission denied"}}),
            "1 folder could not be read and is left out:\n"
            "/src/Locked: it can not be listed: Permission denied");
}
