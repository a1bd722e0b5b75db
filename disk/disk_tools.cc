#include "disk/disk_tools.h"

#include <cerrno>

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
