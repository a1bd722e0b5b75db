#include "disk/disk_tools.h"

#include <cerrno>

#include <memory>
#include <random>
#include <vector>

#include "disk/sha256.h"

namespace {

std::string Join(const std::string& folder, const std::string& name) {
  return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

}  // namespace

std::string ParentFolder(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

int ReadWholeFile(Disk& disk, const std::string& path, std::string& bytes,
                  std::uint64_t limit) {
  bytes.clear();
  bool tooBig = false;
  const int error = disk.ReadStream(path, [&](const char* data, std::size_t size) {
    if (tooBig || bytes.size() + size > limit) {
      tooBig = true;
      return;
    }
    bytes.append(data, size);
  });
  if (error || tooBig) bytes.clear();
  return error ? error : tooBig ? EFBIG : 0;
}

int DigestFile(Disk& disk, const std::string& path, FileDigest& digest) {
  Sha256 sha;
  std::uint64_t size = 0;
  const int error = disk.ReadStream(path, [&](const char* data, std::size_t piece) {
    sha.Add(data, piece);
    size += piece;
  });
  if (error) return error;
  digest.size = size;
  digest.sha256 = sha.HexDigest();
  return 0;
}

FileDigest DigestOf(std::string_view bytes) {
  Sha256 sha;
  sha.Add(bytes.data(), bytes.size());
  return {bytes.size(), sha.HexDigest()};
}

int WriteNewFile(Disk& disk, const std::string& path, std::string_view bytes) {
  std::unique_ptr<WritableFile> file;
  if (const int error = disk.Create(path, file)) return error;
  int error = file->Write(bytes.data(), bytes.size());
  if (!error) error = file->Sync();
  const int closed = file->Close();
  if (!error) error = closed;
  if (error) disk.RemoveFile(path);
  return error;
}

int CreateFreshFile(Disk& disk, const std::string& path, std::string& name,
                    std::unique_ptr<WritableFile>& file) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device seed;
  std::minstd_rand pick(seed());
  std::uniform_int_distribution<std::size_t> letter(0, sizeof kLetters - 2);
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = path + ".new-";
    for (int i = 0; i < 6; ++i) name += kLetters[letter(pick)];
    const int error = disk.Create(name, file);
    if (error != EEXIST) return error;
  }
  return EEXIST;
}

int ReplaceThroughFreshFile(Disk& disk, const std::string& path, std::string_view bytes,
                            const std::function<void(const std::string&)>& prepare) {
  std::string fresh;
  std::unique_ptr<WritableFile> file;
  if (const int error = CreateFreshFile(disk, path, fresh, file)) return error;
  int error = file->Write(bytes.data(), bytes.size());
  if (!error) error = file->Sync();
  const int closed = file->Close();
  if (!error) error = closed;
  if (!error && prepare) prepare(fresh);
  if (!error) error = disk.Rename(fresh, path);
  if (error) {
    disk.RemoveFile(fresh);
    return error;
  }
  return disk.SyncFolder(ParentFolder(path));
}

int ReplaceFile(Disk& disk, const std::string& path, std::string_view bytes) {
  const std::string fresh = path + ".new";
  DiskEntry entry;
  // Left by a write cut off by a crash: only ever ours, and never a folder.
  if (disk.Stat(fresh, entry) == 0 && entry.kind == DiskEntry::Kind::kFile) disk.RemoveFile(fresh);
  if (const int error = WriteNewFile(disk, fresh, bytes)) return error;
  if (const int error = disk.Rename(fresh, path)) {
    disk.RemoveFile(fresh);
    return error;
  }
  return disk.SyncFolder(ParentFolder(path));
}

int RemoveTree(Disk& disk, const std::string& path) {
  DiskEntry entry;
  if (const int error = disk.Stat(path, entry)) return error;
  if (entry.kind == DiskEntry::Kind::kMissing) return 0;
  if (entry.kind != DiskEntry::Kind::kFolder) return disk.RemoveFile(path);
  std::vector<std::string> names;
  if (const int error = disk.List(path, names)) return error;
  for (const std::string& name : names) {
    if (const int error = RemoveTree(disk, Join(path, name))) return error;
  }
  return disk.RemoveFolder(path);
}

bool RenameFlagsMissing(int error) {
  return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

namespace {

bool HardLinksMissing(int error) {
  return error == EPERM || error == ENOSYS || error == EOPNOTSUPP || error == EMLINK ||
         error == EXDEV;
}

void ReleaseClaim(Disk& disk, const std::string& to, DiskEntry::Kind kind);

// Takes `to` for `kind` with an exclusive create: the claim `from` is then
// renamed over.
int ClaimName(Disk& disk, const std::string& to, DiskEntry::Kind kind) {
  if (kind == DiskEntry::Kind::kFolder) return disk.MakeFolder(to);
  std::unique_ptr<WritableFile> claim;
  if (const int error = disk.Create(to, claim)) return error;
  const int error = claim->Close();
  if (error) ReleaseClaim(disk, to, kind);
  return error;
}

// Lets go of a claim the rename did not fill: only while it is still the
// empty entry made (an empty folder is all rmdir takes).
void ReleaseClaim(Disk& disk, const std::string& to, DiskEntry::Kind kind) {
  if (kind == DiskEntry::Kind::kFolder) {
    disk.RemoveFolder(to);
    return;
  }
  DiskEntry entry;
  if (disk.Stat(to, entry) == 0 && entry.kind == DiskEntry::Kind::kFile && entry.size == 0) {
    disk.RemoveFile(to);
  }
}

}  // namespace

int MoveToFreeName(Disk& disk, const std::string& from, const std::string& to) {
  int error = disk.RenameNoReplace(from, to);
  if (!RenameFlagsMissing(error)) return error;
  DiskEntry entry;
  if (const int statError = disk.Stat(from, entry)) return statError;
  if (entry.kind == DiskEntry::Kind::kMissing) return ENOENT;
  if (entry.kind != DiskEntry::Kind::kFolder) {
    error = disk.Link(from, to);
    if (error == 0) {
      // Both names are the file now; a left-over old name is harmless (the
      // caller's staging goes away whole).
      disk.RemoveFile(from);
      return 0;
    }
    if (!HardLinksMissing(error)) return error;
  }
  if (const int claimError = ClaimName(disk, to, entry.kind)) return claimError;
  error = disk.Rename(from, to);
  if (error) ReleaseClaim(disk, to, entry.kind);
  return error;
}
