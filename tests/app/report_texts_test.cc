#include "app/report_texts.h"

#include <gtest/gtest.h>

namespace {

using Kind = RunProblem::Kind;

RunSummary SummaryWith(std::vector<RunProblem> problems) {
  RunSummary summary;
  for (const RunProblem& problem : problems) {
    if (problem.kind == Kind::PageFailed) ++summary.pagesFailed;
    if (problem.kind == Kind::FolderSkipped) ++summary.foldersSkipped;
  }
  summary.problems = std::move(problems);
  return summary;
}

}  // namespace

TEST(RunReportText, NothingToSayAfterARunWithoutProblems) {
  RunSummary summary;
  summary.pagesConverted = 12;
  EXPECT_EQ(RunReportText(summary), std::nullopt);
}

TEST(RunReportText, GroupsEveryProblemByKindInOneMessage) {
  // Reported in an order unlike the message's: the message groups them.
  RunSummary summary = SummaryWith({
      {Kind::CrushFailed, "/out/Vol1/000001.png", "pngcrush: exit status 1"},
      {Kind::PageFailed, "/src/Vol1/b.png", "not a PNG file"},
      {Kind::FolderSkipped, "/src/Locked", "it can not be listed: Permission denied"},
      {Kind::KindleFilesFailed, "/out/Vol1", "disk full"},
      {Kind::PageFailed, "/src/Vol2/c.jpg", "truncated"},
  });
  summary.pagesConverted = 8;
  EXPECT_EQ(RunReportText(summary),
            "The conversion is over: 8 of 10 pages converted.\n"
            "\n"
            "2 pages could not be converted:\n"
            "/src/Vol1/b.png: not a PNG file\n"
            "/src/Vol2/c.jpg: truncated\n"
            "\n"
            "1 folder was skipped:\n"
            "/src/Locked: it can not be listed: Permission denied\n"
            "\n"
            "1 page could not be shrunk by pngcrush:\n"
            "/out/Vol1/000001.png: pngcrush: exit status 1\n"
            "\n"
            "Other problems:\n"
            "/out/Vol1: disk full");
}

TEST(RunReportText, ListsTheFirstEntriesAndCountsTheRest) {
  std::vector<RunProblem> problems;
  for (int i = 0; i < 5; ++i) {
    problems.push_back({Kind::PageFailed, "p" + std::to_string(i), "bad"});
  }
  const auto text = RunReportText(SummaryWith(problems), 2);
  ASSERT_TRUE(text);
  EXPECT_NE(text->find("5 pages could not be converted:\np0: bad\np1: bad\n... and 3 more."),
            std::string::npos)
      << *text;
  EXPECT_EQ(text->find("p2"), std::string::npos) << *text;
}

TEST(RunReportText, SaysWhenTheRunWasStopped) {
  RunSummary summary;
  summary.pagesConverted = 3;
  summary.stopped = true;
  EXPECT_EQ(RunReportText(summary),
            "The conversion is over: 3 of 3 pages converted.\n"
            "\n"
            "The conversion was stopped before the end.");
}

TEST(ScanReportText, NamesTheFoldersLeftOut) {
  EXPECT_EQ(ScanReportText({}), std::nullopt);
  EXPECT_EQ(ScanReportText({{"/src/Locked", "it can not be listed: Permission denied"}}),
            "1 folder could not be read and is left out:\n"
            "/src/Locked: it can not be listed: Permission denied");
}
