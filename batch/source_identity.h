#ifndef VELLORA_BATCH_SOURCE_IDENTITY_H
#define VELLORA_BATCH_SOURCE_IDENTITY_H

#include <sys/types.h>

#include <optional>
#include <string>

#include "disk/disk.h"

// Which source a book was made from: the real folder (or archive) with
// every link resolved, and who that folder is on its disk. A link to a
// source, or the same tree reached another way, is the same source; so is a
// source moved within its file system, and a source replaced at its path
// (a folder unpacked again).
//
// Device and inode alone would take a new folder that got a deleted one's
// inode, or another drive mounted on the same device number, for the same
// source: the file system's id and the folder's birth must match too. Where
// the birth is not known (a record of an earlier version, a file system that
// gives none), only a folder of the same name is taken for a moved one.
struct SourceIdentity {
  std::string realPath;
  dev_t device = 0;
  ino_t inode = 0;
  std::string fileSystem;  // "" when unknown
  std::string birth;       // "" when unknown

  bool SameAs(const SourceIdentity& other) const;
};

// Whether two identities, taken at different times, are one file or folder
// for certain: the same device and inode, file system and birth (a birth
// must be known on both sides).
bool SameFile(const DiskIdentity& first, const DiskIdentity& second);

// The identity of `path` as it is now; nothing when it cannot be resolved
// (errno says why).
std::optional<SourceIdentity> IdentifySource(Disk& disk, const std::string& path);

#endif
