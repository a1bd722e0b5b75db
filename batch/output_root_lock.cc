#include "batch/output_root_lock.h"

#include <cerrno>
#include <cstring>

#include "batch/folder_paths.h"

std::optional<std::string> OutputRootLock::Acquire(Disk& disk, const std::string& outputRoot,
                                                   OutputRootLock& lock, int* errorOut) {
  lock = OutputRootLock();
  const int error = disk.Lock(JoinPath(outputRoot, kFileName), lock.m_held);
  if (errorOut) *errorOut = error;
  if (error == EWOULDBLOCK) {
    return "another Vellora run is writing into " + outputRoot + "; wait until it has ended";
  }
  if (error != 0) return "can not lock " + outputRoot + ": " + std::strerror(error);
  return std::nullopt;
}

bool OutputRootLock::StillAt(Disk& disk, const std::string& outputRoot) const {
  if (!m_held) return false;
  DiskEntry held;
  DiskEntry there;
  return m_held->Stat(held) == 0 && disk.Stat(JoinPath(outputRoot, kFileName), there) == 0 &&
         there.kind == DiskEntry::Kind::kFile && there.device == held.device &&
         there.inode == held.inode;
}
