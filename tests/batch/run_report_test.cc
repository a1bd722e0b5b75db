#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "batch/run_observer.h"
#include "batch/run_report.h"

namespace {

using Kind = RunProblem::Kind;

std::vector<Kind> EveryKind() {
  std::vector<Kind> kinds;
  for (int kind = 0; kind < kRunProblemKindCount; ++kind) kinds.push_back(static_cast<Kind>(kind));
  return kinds;
}

RunProblem ProblemOf(Kind kind, int number) {
  const std::string tag = std::to_string(static_cast<int>(kind)) + "-" + std::to_string(number);
  return {kind, "/in/Vol " + tag + "/p.png", "reason " + tag};
}

bool HasLine(const std::vector<ReportGroup>& groups, const std::string& line) {
  for (const ReportGroup& group : groups) {
    if (std::find(group.lines.begin(), group.lines.end(), line) != group.lines.end()) return true;
  }
  return false;
}

// A format slip in a heading (a count it does not print, or one it lacks)
// must not reach a user: every kind renders, once and several times.
TEST(RunReportTest, EveryKindOfProblemHasAGroupThatRenders) {
  for (const Kind kind : EveryKind()) {
    for (const int count : {1, 3}) {
      SCOPED_TRACE("kind " + std::to_string(static_cast<int>(kind)) + " x" + std::to_string(count));
      RunSummary summary;
      for (int i = 0; i < count; ++i) summary.problems.push_back(ProblemOf(kind, i));
      std::vector<ReportGroup> groups;
      ASSERT_NO_THROW(groups = GroupRunProblems(summary, {}));
      ASSERT_EQ(groups.size(), 1u);
      const ReportGroup& group = groups.front();
      EXPECT_EQ(group.heading.find('%'), std::string::npos) << group.heading;
      EXPECT_EQ(group.heading.back(), ':') << group.heading;
      // A heading that counts counts right.
      const bool counted = std::any_of(group.heading.begin(), group.heading.end(),
                                       [](unsigned char c) { return std::isdigit(c) != 0; });
      if (counted) {
        EXPECT_EQ(group.heading.rfind(std::to_string(count), 0), 0u) << group.heading;
      }
      ASSERT_EQ(group.lines.size(), static_cast<size_t>(count));
      for (int i = 0; i < count; ++i) {
        const RunProblem problem = ProblemOf(kind, i);
        EXPECT_EQ(group.lines[i], problem.path + ": " + problem.reason);
      }
    }
  }
}

// All kinds at once: each problem listed once, the scan's findings first in
// their groups, and the groups in a fixed order whatever order the problems
// came in.
TEST(RunReportTest, ListsEveryProblemOnceAndTheScansFirst) {
  RunSummary forward;
  RunSummary backward;
  for (const Kind kind : EveryKind()) forward.problems.push_back(ProblemOf(kind, 0));
  backward.problems.assign(forward.problems.rbegin(), forward.problems.rend());
  const std::vector<SkippedFolder> skipped = {{"/in/unreadable", "Permission denied"}};
  const std::vector<SkippedFolder> warnings = {{"/in/loop", "reached twice"}};

  const std::vector<ReportGroup> groups = GroupRunProblems(forward, skipped, warnings);
  std::vector<std::string> headings;
  size_t lines = 0;
  for (const ReportGroup& group : groups) {
    headings.push_back(group.heading);
    lines += group.lines.size();
  }
  EXPECT_EQ(lines, forward.problems.size() + 2);
  for (const RunProblem& problem : forward.problems) {
    EXPECT_TRUE(HasLine(groups, problem.path + ": " + problem.reason)) << problem.path;
  }
  EXPECT_EQ(std::set<std::string>(headings.begin(), headings.end()).size(), headings.size());
  for (const std::string& scanLine : {std::string("/in/unreadable: Permission denied"),
                                      std::string("/in/loop: reached twice")}) {
    const auto group = std::find_if(groups.begin(), groups.end(), [&](const ReportGroup& g) {
      return std::find(g.lines.begin(), g.lines.end(), scanLine) != g.lines.end();
    });
    ASSERT_NE(group, groups.end()) << scanLine;
    EXPECT_EQ(group->lines.front(), scanLine);
    EXPECT_GT(group->lines.size(), 1u) << "shares its group with the run's own " << scanLine;
  }

  std::vector<std::string> backwardHeadings;
  for (const ReportGroup& group : GroupRunProblems(backward, skipped, warnings)) {
    backwardHeadings.push_back(group.heading);
  }
  EXPECT_EQ(backwardHeadings, headings);
}

TEST(RunReportTest, ShowsNamesFromArchivesWithControlCharactersEscaped) {
  RunSummary summary;
  summary.problems.push_back(
      {Kind::PageFailed, "/in/Book.cbz/\x1b]0;owned\x07p.png", "bad \x1b[2J header"});
  const std::vector<ReportGroup> groups =
      GroupRunProblems(summary, {{"/in/\x1b[31mred", "Permission denied"}});
  for (const ReportGroup& group : groups) {
    for (const std::string& line : group.lines) {
      EXPECT_EQ(line.find('\x1b'), std::string::npos) << line;
      EXPECT_EQ(line.find('\x07'), std::string::npos) << line;
    }
  }
  EXPECT_TRUE(HasLine(groups, "/in/Book.cbz/\\x1b]0;owned\\x07p.png: bad \\x1b[2J header"));
  EXPECT_TRUE(HasLine(groups, "/in/\\x1b[31mred: Permission denied"));
}

}  // namespace

namespace {

// One line per file that is not a page, one count per folder or archive.
TEST(RunReportTest, FilesThatAreNotPagesAreCountedByTheirFolders) {
  RunSummary summary;
  for (const char* entry : {"entry 1: the entry's name cannot be read", "cover.heic: not a page",
                            "extras.cbz: an archive inside an archive is not opened"}) {
    summary.problems.push_back({Kind::NotPages, "/in/Vol 1.cbz", entry});
  }
  summary.problems.push_back({Kind::NotPages, "/in/Vol 2", "1 file: page.jpeg"});
  const std::vector<ReportGroup> groups = GroupRunProblems(summary, {});
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].heading, "2 folders hold files that look like images but are not pages:");
  EXPECT_EQ(groups[0].lines.size(), 4u);
}

}  // namespace
