#ifndef VELLORA_BATCH_FOLDER_IDENTITY_H
#define VELLORA_BATCH_FOLDER_IDENTITY_H

#include <string>
#include <sys/stat.h>

// A folder as the system knows it, whatever path leads to it: two paths name
// the same folder when these match, through links and bind mounts alike.
struct FolderIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FolderIdentity& other) const {
    return device == other.device && inode == other.inode;
  }
};

// False when `path` cannot be queried (links are followed).
inline bool IdentifyFolder(const std::string& path, FolderIdentity& identity) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return false;
  identity = {info.st_dev, info.st_ino};
  return true;
}

#endif
