#include <string>

#include <gtest/gtest.h>

#include "batch/run_observer.h"
#include "batch/run_report.h"
#include "cli/console_observer.h"
#include "cli/summary_text.h"

namespace {

using Kind = RunProblem::Kind;

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Every kind of problem, once and several times, with the output full and
// crushing on so that every line of the summary is there: the summary and
// the line printed as the problem comes render, name the problem's path and
// reason, and leave no format directive behind.
TEST(SummaryTextTest, RendersEveryKindOfProblem) {
  for (int value = 0; value < kRunProblemKindCount; ++value) {
    const Kind kind = static_cast<Kind>(value);
    for (const int count : {1, 3}) {
      SCOPED_TRACE("kind " + std::to_string(value) + " x" + std::to_string(count));
      RunSummary summary;
      summary.outputFull = kind == Kind::OutputFull;
      for (int i = 0; i < count; ++i) {
        const std::string tag = std::to_string(value) + "-" + std::to_string(i);
        summary.problems.push_back({kind, "/in/\x1b[1mVol " + tag, "reason " + tag});
      }
      SummaryContext context;
      context.source = "/in";
      context.outputRoot = "/in_Processed";
      context.crushing = true;
      std::string text;
      ASSERT_NO_THROW(text = SummaryText(summary, GroupRunProblems(summary, {}), context));
      EXPECT_FALSE(Contains(text, "%")) << text;
      EXPECT_FALSE(Contains(text, "\x1b")) << text;
      for (const RunProblem& problem : summary.problems) {
        const std::string shown = "/in/\\x1b[1mVol" + problem.path.substr(11);
        EXPECT_TRUE(Contains(text, "  " + shown + ": " + problem.reason + "\n")) << text;
        std::string line;
        ASSERT_NO_THROW(line = DescribeProblem(problem));
        EXPECT_TRUE(Contains(line, shown + ": " + problem.reason)) << line;
        EXPECT_FALSE(Contains(line, "\x1b")) << line;
      }
    }
  }
}

}  // namespace
