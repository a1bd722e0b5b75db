#ifndef VELLORA_BATCH_OUTPUT_ROOT_LOCK_H
#define VELLORA_BATCH_OUTPUT_ROOT_LOCK_H

#include <optional>
#include <string>

// Holds an output root for one run: two runs writing into one root at once
// would take each other's staging for leftovers. The lock is an advisory
// lock on ".vellora-output.lock" in the root, opened without following a
// link planted at its name; it goes with the process, so a killed run never
// leaves the root locked.
class OutputRootLock {
 public:
  static constexpr const char kFileName[] = ".vellora-output.lock";

  // The reason when the root is held by another run or cannot be locked.
  static std::optional<std::string> Acquire(const std::string& outputRoot, OutputRootLock& lock);
  OutputRootLock() = default;
  OutputRootLock(OutputRootLock&& other) noexcept;
  OutputRootLock& operator=(OutputRootLock&& other) noexcept;
  OutputRootLock(const OutputRootLock&) = delete;
  OutputRootLock& operator=(const OutputRootLock&) = delete;
  ~OutputRootLock();

 private:
  int m_fd = -1;
};

#endif
