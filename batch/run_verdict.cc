#include "batch/run_verdict.h"

namespace {

bool IsWarning(RunProblem::Kind kind) {
  return kind == RunProblem::Kind::PageWarning || kind == RunProblem::Kind::NotPages ||
         kind == RunProblem::Kind::FolderWarning;
}

}  // namespace

RunVerdict VerdictOf(const RunSummary& summary, std::size_t scanProblems) {
  if (summary.stopped) return RunVerdict::kStopped;
  if (scanProblems > 0) return RunVerdict::kProblems;
  bool warnings = false;
  for (const RunProblem& problem : summary.problems) {
    if (!IsWarning(problem.kind)) return RunVerdict::kProblems;
    warnings = true;
  }
  if (summary.outputFull) return RunVerdict::kProblems;
  if (summary.pagesFound == 0) return RunVerdict::kNothingToConvert;
  return warnings ? RunVerdict::kWarningsOnly : RunVerdict::kClean;
}

int ExitStatusOf(RunVerdict verdict) {
  switch (verdict) {
    case RunVerdict::kClean:
    case RunVerdict::kWarningsOnly:
      return kExitAllConverted;
    case RunVerdict::kStopped:
      return kExitStopped;
    case RunVerdict::kProblems:
    case RunVerdict::kNothingToConvert:
      break;
  }
  return kExitSomeFailed;
}
