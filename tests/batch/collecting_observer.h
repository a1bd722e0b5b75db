#ifndef VELLORA_TESTS_BATCH_COLLECTING_OBSERVER_H
#define VELLORA_TESTS_BATCH_COLLECTING_OBSERVER_H

#include <string>
#include <vector>

#include "batch/run_observer.h"

namespace test_support {

// Keeps what a run says that a test looks at afterwards: its refusals and
// its problems, in order.
class CollectingObserver : public RunObserver {
 public:
  void OnProgressRange(int) override {}
  void OnMessage(const std::string& text) override { messages.push_back(text); }
  void OnRunStarted() override {}
  void OnStatusText(const std::string&) override {}
  void OnProblem(const RunProblem& problem) override { problems.push_back(problem); }
  void OnRunFinished(const RunSummary&) override {}

  std::vector<std::string> messages;
  std::vector<RunProblem> problems;
};

}  // namespace test_support

#endif
