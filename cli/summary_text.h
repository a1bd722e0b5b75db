#ifndef VELLORA_CLI_SUMMARY_TEXT_H
#define VELLORA_CLI_SUMMARY_TEXT_H

#include <string>
#include <vector>

#include "batch/run_observer.h"
#include "batch/run_report.h"

// What the summary says besides the run's own numbers.
struct SummaryContext {
  std::string source;      // SOURCE as the run used it
  std::string outputRoot;
  bool crushing = false;
  int scanSkipped = 0;     // folders the scan left out (they are in `groups` too)
  double seconds = 0;
};

// The lines printed at the end of a run: how it ended when not as planned
// ("Stopped.", the output file system full, no pages in SOURCE), the
// folders and pages converted and where they went, the counts of failed and
// crushed pages and skipped folders, then the problem groups (GroupRunProblems)
// each with its lines indented, and the time taken.
std::string SummaryText(const RunSummary& summary, const std::vector<ReportGroup>& groups,
                        const SummaryContext& context);

#endif
