#ifndef VELLORA_BATCH_PROGRESS_VIEW_H
#define VELLORA_BATCH_PROGRESS_VIEW_H

#include <string>

// What a front end shows for a run's progress at one moment: every front end
// polls the run's count (about every 200 ms) and shows this.
struct ProgressView {
  int barPosition = 0;  // the progress bar's position, within the run's range
  int shownDone = 0;    // pages shown as done
  int total = 0;        // pages of the scanned tree
  std::string label;    // "shownDone/total", beside "Processed:"
};

// With crushing on, every page counts twice (converted, then crushed), so the
// done count shown is half the processed count, rounded down: a page is only
// done once it is crushed too.
ProgressView MakeProgressView(int processedCount, int imageCount, bool usePngcrush);

// The progress bar's range for a run over `imageCount` pages.
int ProgressRange(int imageCount, bool usePngcrush);

#endif
