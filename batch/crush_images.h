#ifndef VELLORA_BATCH_CRUSH_IMAGES_H
#define VELLORA_BATCH_CRUSH_IMAGES_H

#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "disk/disk.h"

// The crushing pass: pngcrush shrinks a book's staged pages, several
// processes side by side, into a folder of its own; each shrunk copy
// replaces its page only once it has been read back and found to hold
// exactly the page's samples. pngcrush never writes over a page, so a
// process that fails, is stopped or leaves a cut-off file costs nothing but
// the shrinking.

struct CrushRequest {
  std::string pngcrushPath;
  // What pngcrush gets before "-d": SplitCrusherOptions' words.
  std::vector<std::string> optionWords;
  // Where pngcrush writes its shrunk copies ("-d"), under the pages' own
  // names: a fresh, empty folder on the same file system as the pages (a
  // copy is renamed over its page). The caller creates it and removes it
  // afterwards with whatever is left in it: copies that were refused, and
  // whatever a stopped process had begun.
  std::string crushFolder;
  // pngcrush's current folder: in the staging area too, so that whatever it
  // writes where it should not goes away with the staging area.
  std::string workingFolder;
  // At most this many pngcrush processes at once (numberOfThreads); below 1
  // counts as 1.
  int slotCount = 1;
  // Bytes of arguments one process may get; 0 means what the system allows
  // after the environment. A slot with more files runs several processes
  // one after the other.
  std::size_t argumentBytesLimit = 0;
  // When it turns true the pass winds down: see CrushImages. Null: never.
  const std::atomic<bool>* stopRequested = nullptr;
  // The file system seam, for what the pass itself does there (a copy
  // renamed over its page, a look at the room left); null: the real one.
  Disk* disk = nullptr;
};

struct CrushFailure {
  std::string file;    // the page, still unshrunk
  std::string reason;  // naming no file of the staging area
  // Not 0: the disk's refusal (ENOSPC, EDQUOT...), which also stopped
  // pngcrush's copy; the book can not be written either.
  int systemError = 0;
};

struct CrushReport {
  // Pages that have been through pngcrush: replaced by their verified
  // shrunk copy, or kept because that copy came out larger.
  std::vector<std::string> crushed;
  // Pages kept unshrunk because pngcrush failed or its copy was refused.
  std::vector<CrushFailure> failures;
  // Pages kept unshrunk because a stop was asked for first; not failures.
  std::vector<std::string> skipped;
};

// How long a stopped pngcrush has to end after SIGTERM before its process
// group is killed.
inline constexpr std::chrono::milliseconds kCrushTerminateGrace{1000};
// After a stop, the copies of processes that have ended are still checked
// and swapped in for this long (counted from when the stop is seen); the
// rest are skipped. Together with the grace above it bounds how long the
// pass takes to end after a stop.
inline constexpr std::chrono::milliseconds kCrushSettleAfterStop{1500};

// The k-th file goes to slot k mod slotCount: the file positions per slot.
std::vector<std::vector<std::size_t>> DealRoundRobin(std::size_t fileCount, int slotCount);

// One process's argument vector: the program, the option words, "-d", the
// crush folder, then the files, each one word however it is spelled.
std::vector<std::string> PngcrushArguments(const CrushRequest& request,
                                           const std::vector<std::string>& files);

// Shrinks `pages` (full paths of staged pages, all with distinct file
// names) and returns when every process it started has ended and been
// reaped. Pages are dealt round-robin to the slots; each slot runs its
// processes at idle priority, one after the other, each in a process group
// of its own. A start refused for too long an argument list is retried with
// the files split in halves.
//
// When a process has ended, each of its pages' copies in the crush folder
// must be there, decode completely without a single decoder complaint, and
// give the same width, height, channels and sample values as the page;
// only then is it renamed over the page (unless it is larger: the page then
// stays, and counts as crushed all the same). Exit statuses alone prove nothing
// (pngcrush 1.8 exits with 0 for a file it could not read), and a copy that
// passes is a good page whatever the exit status said. Otherwise the page
// stays as it is and is reported with the reason: pngcrush's own failure
// when it failed, else what was wrong with the copy, with what pngcrush
// complained of (PngcrushComplaint). A copy missing, empty or cut short is
// what pngcrush leaves on a full disk without saying so (it exits with 0):
// then the pass writes as many bytes as the page holds into the crush
// folder, and when the disk refuses them the failure carries its errno.
//
// A stop (polled every 50 ms at most while processes run) starts no more
// processes; running ones get SIGTERM, then SIGKILL after
// kCrushTerminateGrace, and are reaped. Copies that pass the check within
// kCrushSettleAfterStop are still swapped in; every other page not yet
// crushed is `skipped`. The pass ends within about two seconds of a stop.
//
// Runs on the caller's thread, plus one thread per slot; throws nothing but
// std::bad_alloc (after every process has been ended and reaped).
CrushReport CrushImages(const CrushRequest& request, const std::vector<std::string>& pages);

#endif
