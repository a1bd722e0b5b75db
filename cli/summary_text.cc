#include "cli/summary_text.h"

#include <sstream>

#include <boost/format.hpp>

namespace {

void ListProblems(std::ostream& text, const RunSummary& summary, RunProblem::Kind kind) {
  for (const RunProblem& problem : summary.problems) {
    if (problem.kind == kind) text << "  " << problem.path << ": " << problem.reason << "\n";
  }
}

}  // namespace

std::string SummaryText(const RunSummary& summary, const std::vector<SkippedFolder>& scanSkipped,
                        const std::string& outputRoot, bool crushing, double seconds) {
  std::ostringstream text;
  if (summary.stopped) text << "Stopped before the end.\n";
  text << boost::format("Converted %1% folders, %2% pages, into %3%\n") %
              summary.foldersConverted % summary.pagesConverted % outputRoot;
  text << "Pages failed: " << summary.pagesFailed << "\n";
  ListProblems(text, summary, RunProblem::Kind::PageFailed);
  if (crushing) {
    text << boost::format("Pages crushed: %1% (%2% kept unshrunk)\n") % summary.pagesCrushed %
                summary.pagesNotCrushed;
    ListProblems(text, summary, RunProblem::Kind::CrushFailed);
  }
  text << "Folders skipped: " << summary.foldersSkipped + static_cast<int>(scanSkipped.size())
       << "\n";
  for (const SkippedFolder& folder : scanSkipped) {
    text << "  " << folder.path << ": " << folder.reason << "\n";
  }
  ListProblems(text, summary, RunProblem::Kind::FolderSkipped);
  const RunProblem::Kind others[] = {RunProblem::Kind::KindleFilesFailed,
                                     RunProblem::Kind::ScratchNotRemoved,
                                     RunProblem::Kind::RunAborted};
  std::ostringstream otherLines;
  for (RunProblem::Kind kind : others) ListProblems(otherLines, summary, kind);
  if (!otherLines.str().empty()) text << "Other problems:\n" << otherLines.str();
  text << boost::format("Time taken: %.1f s\n") % seconds;
  return text.str();
}
