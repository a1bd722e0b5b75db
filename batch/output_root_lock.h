#ifndef VELLORA_BATCH_OUTPUT_ROOT_LOCK_H
#define VELLORA_BATCH_OUTPUT_ROOT_LOCK_H

#include <memory>
#include <optional>
#include <string>

#include "disk/disk.h"

// Holds an output root for one run: two runs writing into one root at once
// would take each other's staging for leftovers. The lock is an advisory
// lock on ".vellora-output.lock" in the root, taken through the Disk; it
// goes with the process, so a killed run never leaves the root locked.
class OutputRootLock {
 public:
  static constexpr const char kFileName[] = ".vellora-output.lock";

  // The reason when the root is held by another run or cannot be locked.
  // `error`, when given, gets the errno.
  static std::optional<std::string> Acquire(Disk& disk, const std::string& outputRoot,
                                            OutputRootLock& lock, int* error = nullptr);

  // Whether `outputRoot` still holds the lock file this run locked: false
  // when the folder was removed (and perhaps made again) since.
  bool StillAt(Disk& disk, const std::string& outputRoot) const;

 private:
  std::unique_ptr<DiskLock> m_held;
};

#endif
