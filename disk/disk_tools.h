#ifndef VELLORA_DISK_DISK_TOOLS_H
#define VELLORA_DISK_DISK_TOOLS_H

#include <cstdint>
#include <string>
#include <string_view>

#include "disk/disk.h"

// Steps made of several Disk calls. Each gives 0 or the first errno met.

// The whole content of a regular file (Disk::ReadStream's rules); EFBIG
// when it holds more than `limit` bytes, and `bytes` is then empty.
int ReadWholeFile(Disk& disk, const std::string& path, std::string& bytes,
                  std::uint64_t limit = UINT64_MAX);

// What a file holds, to tell later whether it is still what was written:
// its size and the SHA-256 of its bytes (lower-case hex).
struct FileDigest {
  std::uint64_t size = 0;
  std::string sha256;
  bool operator==(const FileDigest& other) const {
    return size == other.size && sha256 == other.sha256;
  }
  bool operator!=(const FileDigest& other) const { return !(*this == other); }
};
int DigestFile(Disk& disk, const std::string& path, FileDigest& digest);
FileDigest DigestOf(std::string_view bytes);

// Creates `path` (which must not exist), writes `bytes`, syncs and closes
// it. A file that could not be written whole is removed again.
int WriteNewFile(Disk& disk, const std::string& path, std::string_view bytes);

// Replaces `path` with `bytes` as one step: written to `path` + ".new",
// synced, renamed over `path`, and the folder synced. A failure leaves
// `path` as it was.
int ReplaceFile(Disk& disk, const std::string& path, std::string_view bytes);

// Removes `path` and, when it is a folder, everything below it. Links are
// removed, never followed. A missing path is no error.
int RemoveTree(Disk& disk, const std::string& path);

// The folder part of `path` ("/a/b" for "/a/b/c"; "/" for "/c").
std::string ParentFolder(const std::string& path);

#endif
