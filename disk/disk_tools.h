#ifndef VELLORA_DISK_DISK_TOOLS_H
#define VELLORA_DISK_DISK_TOOLS_H

#include <cstdint>
#include <functional>
#include <memory>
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

// Creates a file under a name of its own beside `path` ("<path>.new-"
// and six random letters), exclusively, so that no existing file is ever
// opened or truncated, whatever stands there; `name` is the name made.
// Gives up with EEXIST after a hundred names taken.
int CreateFreshFile(Disk& disk, const std::string& path, std::string& name,
                    std::unique_ptr<WritableFile>& file);

// Replaces `path` (a file, or nothing) with `bytes` through a fresh file
// (CreateFreshFile), written, synced and closed, then renamed over `path`,
// and the folder synced. `prepare` runs on the fresh file's name before the
// rename (to give it the old file's permissions); nothing is left under the
// fresh name on any failure, and `path` is then as it was.
int ReplaceThroughFreshFile(Disk& disk, const std::string& path, std::string_view bytes,
                            const std::function<void(const std::string&)>& prepare = {});

// Whether a rename failed only for its renameat2 flags (RENAME_NOREPLACE,
// RENAME_EXCHANGE): FUSE file systems (exFAT, NTFS through ntfs-3g), as
// Linux often mounts SD cards and USB drives, answer EINVAL; old kernels
// ENOSYS.
bool RenameFlagsMissing(int error);

// Gives `from` (a file or a folder) the name `to` only when nothing is
// there: EEXIST (or ENOTEMPTY) when something is, and nothing changes.
// Where the file system has no renameat2 flags, a file takes its new name
// with link() and leaves the old one with unlink(); without hard links, the
// name is first claimed with an exclusive create (an empty file, an empty
// folder) and `from` then renamed over that claim, which only ever replaces
// the empty entry just made. A crash between the two leaves that empty
// entry and `from` as they are: nothing is lost. Gives 0 once `to` is the
// entry; after a link whose unlink failed, `from` is still a name of it.
int MoveToFreeName(Disk& disk, const std::string& from, const std::string& to);

// Removes `path` and, when it is a folder, everything below it. Links are
// removed, never followed. A missing path is no error.
int RemoveTree(Disk& disk, const std::string& path);

// The folder part of `path` ("/a/b" for "/a/b/c"; "/" for "/c").
std::string ParentFolder(const std::string& path);

#endif
