#ifndef VELLORA_CLI_PROGRESS_FORMAT_H
#define VELLORA_CLI_PROGRESS_FORMAT_H

#include <string>

struct ProgressSnapshot {
  int done = 0;    // pages done (with crushing: converted and crushed)
  int total = 0;   // pages of the scanned tree
  double elapsedSeconds = 0;
};

// "1:05", "12:00:07"; rounded down to whole seconds.
std::string FormatDuration(double seconds);

// One terminal line of at most `columns` characters:
// "[#####.....]  12/40 pages  3.4 pages/s  0:08 left", the speed and time
// left counted from the pages done so far ("--:--" before the first).
std::string FormatProgressBar(const ProgressSnapshot& progress, int columns);

// The same without the bar, for logs and pipes: "Processed: 12/40 pages".
std::string FormatProgressLine(const ProgressSnapshot& progress);

#endif
