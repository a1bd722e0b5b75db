#include "batch/source_identity.h"

#include <stdlib.h>

#include <cerrno>

#include "batch/folder_paths.h"

namespace {

bool SameFileSystem(const std::string& first, const std::string& second) {
  return first.empty() || second.empty() || first == second;
}

}  // namespace

bool SourceIdentity::SameAs(const SourceIdentity& other) const {
  if (realPath == other.realPath) return true;
  if (device != other.device || inode != other.inode ||
      !SameFileSystem(fileSystem, other.fileSystem)) {
    return false;
  }
  if (!birth.empty() && !other.birth.empty()) return birth == other.birth;
  return FolderLeafName(realPath) == FolderLeafName(other.realPath);
}

bool SameFile(const DiskIdentity& first, const DiskIdentity& second) {
  return first.inode != 0 && first.device == second.device && first.inode == second.inode &&
         SameFileSystem(first.fileSystem, second.fileSystem) && !first.birth.empty() &&
         first.birth == second.birth;
}

std::optional<SourceIdentity> IdentifySource(Disk& disk, const std::string& path) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return std::nullopt;
  SourceIdentity identity;
  identity.realPath = resolved;
  ::free(resolved);
  DiskIdentity file;
  if (const int error = disk.Identify(identity.realPath, file)) {
    errno = error;
    return std::nullopt;
  }
  identity.device = file.device;
  identity.inode = file.inode;
  identity.fileSystem = file.fileSystem;
  identity.birth = file.birth;
  return identity;
}
