#include "batch/run_verdict.h"

namespace {

// Every page was converted all the same: worth reading, not a failure. A
// user's book kept and the new one written beside it is one of these.
bool IsWarning(RunProblem::Kind kind) {
  using Kind = RunProblem::Kind;
  switch (kind) {
    case Kind::PageWarning:
    case Kind::NotPages:
    case Kind::FolderWarning:
    case Kind::BookKept:
    case Kind::BookRenamed:
    case Kind::StaleBook:
      return true;
    case Kind::PageFailed:
    case Kind::BookSkipped:
    case Kind::CrushFailed:
    case Kind::KindleFilesFailed:
    case Kind::ScratchNotRemoved:
    case Kind::RunAborted:
    case Kind::OutputFull:
    case Kind::RecordProblem:
      break;
  }
  return false;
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
