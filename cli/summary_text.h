#ifndef VELLORA_CLI_SUMMARY_TEXT_H
#define VELLORA_CLI_SUMMARY_TEXT_H

#include <string>
#include <vector>

#include "batch/run_observer.h"
#include "batch/scan_folder_tree.h"

// The lines printed at the end of a run: folders and pages converted and
// where they went, the failed pages each with file and reason, the pages
// crushed, the skipped folders (of the scan and of the run) each with its
// reason, the time taken.
std::string SummaryText(const RunSummary& summary, const std::vector<SkippedFolder>& scanSkipped,
                        const std::string& outputRoot, bool crushing, double seconds);

#endif
