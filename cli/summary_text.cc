#include "cli/summary_text.h"

#include <sstream>

#include <boost/format.hpp>

#include "batch/run_verdict.h"

std::string SummaryText(const RunSummary& summary, const std::vector<ReportGroup>& groups,
                        const SummaryContext& context) {
  std::ostringstream text;
  const RunVerdict verdict = VerdictOf(summary);
  if (verdict == RunVerdict::kStopped) text << "Stopped.\n";
  if (summary.outputFull) {
    text << "The output file system is full: the run stopped after the pages in flight\n";
  }
  if (verdict == RunVerdict::kNothingToConvert) text << "No pages found in " << context.source << "\n";
  text << boost::format("Converted %1% %2%, %3% %4%, into %5%\n") % summary.foldersConverted %
              (summary.foldersConverted == 1 ? "folder" : "folders") % summary.pagesConverted %
              (summary.pagesConverted == 1 ? "page" : "pages") % context.outputRoot;
  text << "Pages failed: " << summary.pagesFailed << "\n";
  if (summary.pagesNotConverted > 0) {
    text << "Pages not converted: " << summary.pagesNotConverted
         << (summary.stopped || summary.outputFull ? " (the run stopped first)" : "") << "\n";
  }
  if (context.crushing) {
    text << boost::format("Pages crushed: %1% (%2% kept unshrunk)\n") % summary.pagesCrushed %
                summary.pagesNotCrushed;
  }
  text << "Folders skipped: " << summary.foldersSkipped + context.scanSkipped << "\n";
  for (const ReportGroup& group : groups) {
    text << group.heading << "\n";
    for (const std::string& line : group.lines) text << "  " << line << "\n";
  }
  text << boost::format("Time taken: %.1f s\n") % context.seconds;
  return text.str();
}
