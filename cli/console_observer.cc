#include "cli/console_observer.h"

#include "batch/printable_text.h"

namespace {

const char* KindText(RunProblem::Kind kind) {
  switch (kind) {
    case RunProblem::Kind::PageFailed: return "page failed";
    case RunProblem::Kind::BookSkipped: return "folder skipped";
    case RunProblem::Kind::CrushFailed: return "page not crushed";
    case RunProblem::Kind::KindleFilesFailed: return "Kindle files not written";
    case RunProblem::Kind::ScratchNotRemoved: return "scratch folder not removed";
    case RunProblem::Kind::RunAborted: return "run ended early";
    case RunProblem::Kind::OutputFull: return "output file system full";
    case RunProblem::Kind::PageWarning: return "warning";
    case RunProblem::Kind::NotPages: return "not pages";
    case RunProblem::Kind::FolderWarning: return "folder warning";
    case RunProblem::Kind::BookKept: return "book kept";
    case RunProblem::Kind::BookRenamed: return "book renamed";
    case RunProblem::Kind::StaleBook: return "stale book";
    case RunProblem::Kind::RecordProblem: return "output record";
  }
  return "problem";
}

}  // namespace

std::string DescribeProblem(const RunProblem& problem) {
  return std::string(KindText(problem.kind)) + ": " + PrintableText(problem.path) + ": " +
         PrintableText(problem.reason);
}

void ConsoleObserver::OnProblem(const RunProblem& problem) {
  m_console.PrintError(DescribeProblem(problem));
}
