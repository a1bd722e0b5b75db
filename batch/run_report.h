#ifndef VELLORA_BATCH_RUN_REPORT_H
#define VELLORA_BATCH_RUN_REPORT_H

#include <string>
#include <vector>

#include "batch/run_observer.h"
#include "batch/scan_folder_tree.h"

// The problems of a run grouped for the user, the same groups in the same
// order for the window's end message and the command line's summary.
struct ReportGroup {
  std::string heading;             // "3 pages could not be converted:"
  std::vector<std::string> lines;  // "path: reason", in the order they came
};

// The output file system full, failed pages, skipped folders (the scan's
// first), pages kept unshrunk, warnings (the scan's first), files that are
// not pages, books kept as the user changed them, books written under
// another name, books that no longer have a source, other problems; empty
// groups left out. Every kind of problem has its group. Paths and reasons
// are shown with control characters escaped (PrintableText): names come
// from archives anyone may have made.
// `scanWarnings`: folders the scan met twice through links (converted once).
std::vector<ReportGroup> GroupRunProblems(const RunSummary& summary,
                                          const std::vector<SkippedFolder>& scanSkipped,
                                          const std::vector<SkippedFolder>& scanWarnings = {});

#endif
