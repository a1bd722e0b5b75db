#ifndef VELLORA_BATCH_RUN_VERDICT_H
#define VELLORA_BATCH_RUN_VERDICT_H

#include <cstddef>

#include "batch/run_observer.h"

// How a run went, in one word, so that the window's end message and the
// command line's exit status cannot disagree.
enum class RunVerdict {
  kClean,             // every page converted, nothing to say
  kWarningsOnly,      // every page converted; warnings worth reading (library warnings,
                      // files that are not pages, folders reached twice)
  kProblems,          // a page failed, a folder was skipped, a page was kept unshrunk,
                      // bookkeeping files missing, the output file system full
  kNothingToConvert,  // the books the run visited held no page at all
  kStopped,           // stopped by the user (Ctrl-C, SIGTERM, SIGHUP, closing the window)
};

// `scanProblems`: folders or archives the scan could not read, which never
// reached the run but were not converted either.
RunVerdict VerdictOf(const RunSummary& summary, std::size_t scanProblems = 0);

// The command line's exit statuses.
inline constexpr int kExitAllConverted = 0;  // clean, or warnings only
inline constexpr int kExitSomeFailed = 1;    // problems, or nothing to convert
inline constexpr int kExitUsage = 2;         // bad usage, or a run that could not start
inline constexpr int kExitStopped = 130;     // stopped by a signal, as shells report SIGINT

int ExitStatusOf(RunVerdict verdict);

#endif
