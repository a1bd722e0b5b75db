#ifndef VELLORA_BATCH_RUN_REQUEST_H
#define VELLORA_BATCH_RUN_REQUEST_H

#include <string>

#include "settings/conversion_settings.h"

// What a front end hands a run. Everything is copied when the run is made,
// so a change the user applies meanwhile reaches the next run only.
struct RunRequest {
  std::string sourceFolder;   // the scanned folder or comic archive
  std::string outputFolder;   // the output root; an empty one makes no run
  std::string pngcrushPath;   // LocatePngcrush's answer; needed with crushing on
  ConversionSettings settings;
  int imageCount = 0;         // the scan's page count (informative; the run counts its own total)
  // Books made earlier from this source for folders or archives that are
  // gone are removed (only while they are exactly what Vellora made).
  bool prune = false;
};

// More threads than this cannot help on any machine Vellora runs on, and
// each one costs memory: a larger count is taken as this one.
inline constexpr int kMaxThreadCount = 256;

// The processor count, at least 1: the default of numberOfThreads.
int DefaultThreadCount();

// The request both front ends make: the paths as given, the settings with
// numberOfThreads capped at kMaxThreadCount (below 1: 1), and pngcrush
// looked for beside the program, then on PATH (found again at every run:
// the user may have installed it since).
RunRequest MakeRunRequest(std::string sourcePath, std::string outputRoot,
                          ConversionSettings settings, int imageCount = 0);

#endif
