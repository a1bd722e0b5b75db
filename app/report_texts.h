#ifndef VELLORA_APP_REPORT_TEXTS_H
#define VELLORA_APP_REPORT_TEXTS_H

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "batch/run_observer.h"
#include "batch/run_report.h"
#include "batch/scan_folder_tree.h"

// The messages that tell the user what went wrong along the way, one message
// per scan or run. The grouping is the batch layer's (GroupRunProblems), so
// the window and the command line list the same things; here it becomes
// text: each group's heading, its first `maxListed` lines, and a count of
// the rest.

// The groups, each after a blank line.
std::string ReportGroupsText(const std::vector<ReportGroup>& groups, std::size_t maxListed = 10);

// After a run, by its verdict: nothing for a clean run; for warnings,
// problems or a run that found no pages, one message listing the groups
// (the scan's skipped folders among them); for a stopped run, a short
// message. `closing`: the window is going away and tells nothing.
std::optional<std::string> RunEndText(const RunSummary& summary,
                                      const std::vector<SkippedFolder>& scanSkipped, bool closing,
                                      std::size_t maxListed = 10);

// Where the run's books went: "4 books written to /out/pages_Processed.";
// nothing when it wrote none.
std::optional<std::string> BooksWrittenText(int books, const std::string& outputRoot);

// What the button beside a books line says; it opens the output root.
inline constexpr const char kOpenFolderText[] = "Open folder";

// For a window that closed while crushing: the pages left as converted,
// only larger, as the command line counts them; nothing when every page
// converted was crushed.
std::optional<std::string> StoppedCrushingText(const RunSummary& summary);

// After a scan: the folders left out of the tree, their names shown with
// control characters escaped; nothing when there are none.
std::optional<std::string> ScanReportText(const std::vector<SkippedFolder>& skipped,
                                          std::size_t maxListed = 10);

#endif
