#include "batch/source_identity.h"

#include <stdlib.h>
#include <sys/stat.h>

std::optional<SourceIdentity> IdentifySource(const std::string& path) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return std::nullopt;
  SourceIdentity identity;
  identity.realPath = resolved;
  ::free(resolved);
  struct stat info {};
  if (::stat(identity.realPath.c_str(), &info) != 0) return std::nullopt;
  identity.device = info.st_dev;
  identity.inode = info.st_ino;
  return identity;
}
