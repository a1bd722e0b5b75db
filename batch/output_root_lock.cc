#include "batch/output_root_lock.h"

#include <cerrno>
#include <cstring>

#include "batch/folder_paths.h"

std::optional<std::string> OutputRootLock::Acquire(Disk& disk, const std::string& outputRoot,
                                                   OutputRootLock& lock) {
  lock = OutputRootLock();
  const int error = disk.Lock(JoinPath(outputRoot, kFileName), lock.m_held);
  if (error == EWOULDBLOCK) {
    return "another Vellora run is writing into " + outputRoot + "; wait until it has ended";
  }
  if (error != 0) return "can not lock " + outputRoot + ": " + std::strerror(error);
  return std::nullopt;
}
