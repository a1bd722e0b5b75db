#ifndef VELLORA_APP_REPORT_TEXTS_H
#define VELLORA_APP_REPORT_TEXTS_H

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "batch/run_observer.h"
#include "batch/scan_folder_tree.h"

// The messages that tell the user what went wrong along the way, one message
// per scan or run. Each list names its first `maxListed` entries, as
// "path: reason", and counts the rest.

// After a run: the pages that failed, the folders skipped, the pages pngcrush
// did not shrink and any other trouble, grouped in that order; nothing when
// the run had no problem.
std::optional<std::string> RunReportText(const RunSummary& summary, std::size_t maxListed = 10);

// After a scan: the folders left out of the tree; nothing when there are none.
std::optional<std::string> ScanReportText(const std::vector<SkippedFolder>& skipped,
                                          std::size_t maxListed = 10);

#endif
