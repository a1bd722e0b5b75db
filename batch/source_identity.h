#ifndef VELLORA_BATCH_SOURCE_IDENTITY_H
#define VELLORA_BATCH_SOURCE_IDENTITY_H

#include <sys/types.h>

#include <optional>
#include <string>

// Which source a book was made from: the real folder (or archive) with
// every link resolved, and the device and inode of it. A link to a source,
// or the same tree reached another way, is the same source; so is a source
// moved within its file system (same device and inode), and a source
// replaced at its path (a folder unpacked again).
struct SourceIdentity {
  std::string realPath;
  dev_t device = 0;
  ino_t inode = 0;

  bool SameAs(const SourceIdentity& other) const {
    return (device == other.device && inode == other.inode) || realPath == other.realPath;
  }
};

// The identity of `path` as it is now; nothing when it cannot be resolved.
std::optional<SourceIdentity> IdentifySource(const std::string& path);

#endif
