#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "disk/disk.h"

namespace {

std::string Hex(const unsigned char* bytes, std::size_t size) {
  static const char kHex[] = "0123456789abcdef";
  std::string text;
  for (std::size_t i = 0; i < size; ++i) {
    text += kHex[bytes[i] >> 4];
    text += kHex[bytes[i] & 15];
  }
  return text;
}

// The file's handle as the file system would give it to NFS: its inode and
// the generation the inode had when the file was made.
std::string HandleOf(int fd) {
  alignas(file_handle) unsigned char buffer[sizeof(file_handle) + MAX_HANDLE_SZ] = {};
  auto* handle = reinterpret_cast<file_handle*>(buffer);
  handle->handle_bytes = MAX_HANDLE_SZ;
  int mountId = 0;
  if (::name_to_handle_at(fd, "", handle, &mountId, AT_EMPTY_PATH) != 0) return "";
  return "h" + std::to_string(handle->handle_type) + ":" +
         Hex(handle->f_handle, handle->handle_bytes);
}

}  // namespace

int SystemDisk::Identify(const std::string& path, DiskIdentity& identity) {
  identity = DiskIdentity();
  // One descriptor for every question, so that all the answers are about
  // the same file even if the name is taken by another meanwhile.
  const int fd = ::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno;
  struct statx info {};
  if (::statx(fd, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, STATX_INO | STATX_BTIME, &info) != 0) {
    const int error = errno;
    ::close(fd);
    return error;
  }
  identity.device = makedev(info.stx_dev_major, info.stx_dev_minor);
  identity.inode = static_cast<ino_t>(info.stx_ino);
  if (info.stx_mask & STATX_BTIME) {
    char birth[48];
    std::snprintf(birth, sizeof birth, "t%lld.%09u", static_cast<long long>(info.stx_btime.tv_sec),
                  info.stx_btime.tv_nsec);
    identity.birth = birth;
  } else {
    identity.birth = HandleOf(fd);
  }
  struct statfs fileSystem {};
  if (::fstatfs(fd, &fileSystem) == 0) {
    unsigned char id[sizeof fileSystem.f_fsid];
    std::memcpy(id, &fileSystem.f_fsid, sizeof id);
    bool zero = true;
    for (const unsigned char byte : id) zero = zero && byte == 0;
    if (!zero) identity.fileSystem = Hex(id, sizeof id);
  }
  ::close(fd);
  return 0;
}
