#include "disk/disk.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Writes all `size` bytes; 0, or the errno of the write that failed.
int WriteAll(int fd, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t written = ::write(fd, bytes, size);
    if (written < 0 && errno == EINTR) continue;
    // A write that takes nothing and reports nothing would loop forever.
    if (written <= 0) return written < 0 ? errno : EIO;
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return 0;
}

class SystemFile final : public WritableFile {
 public:
  explicit SystemFile(int fd) : m_fd(fd) {}
  ~SystemFile() override {
    if (m_fd >= 0) ::close(m_fd);
  }

  int Write(const void* data, std::size_t size) override { return WriteAll(m_fd, data, size); }

  int Sync() override { return ::fsync(m_fd) == 0 ? 0 : errno; }

  int Close() override {
    const int fd = m_fd;
    m_fd = -1;
    // Linux releases the descriptor even when close fails.
    if (::close(fd) != 0 && errno != EINTR) return errno;
    return 0;
  }

 private:
  int m_fd;
};

class SystemScratchFile final : public ScratchFile {
 public:
  explicit SystemScratchFile(int fd) : m_fd(fd) {}
  ~SystemScratchFile() override { ::close(m_fd); }
  SystemScratchFile(const SystemScratchFile&) = delete;
  SystemScratchFile& operator=(const SystemScratchFile&) = delete;

  int Write(const void* data, std::size_t size) override { return WriteAll(m_fd, data, size); }

  int Read(std::uint64_t offset, void* data, std::size_t size) override {
    auto* bytes = static_cast<char*>(data);
    while (size > 0) {
      const ssize_t got = ::pread(m_fd, bytes, size, static_cast<off_t>(offset));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return got < 0 ? errno : EIO;
      bytes += got;
      size -= static_cast<std::size_t>(got);
      offset += static_cast<std::uint64_t>(got);
    }
    return 0;
  }

 private:
  int m_fd;
};

class SystemReadableFile final : public ReadableFile {
 public:
  SystemReadableFile(int fd, std::uint64_t size) : m_fd(fd), m_size(size) {}
  ~SystemReadableFile() override { ::close(m_fd); }
  SystemReadableFile(const SystemReadableFile&) = delete;
  SystemReadableFile& operator=(const SystemReadableFile&) = delete;

  std::uint64_t Size() const override { return m_size; }

  int ReadAt(std::uint64_t offset, void* data, std::size_t size, std::size_t& got) override {
    got = 0;
    while (true) {
      const ssize_t read = ::pread(m_fd, data, size, static_cast<off_t>(offset));
      if (read < 0 && errno == EINTR) continue;
      if (read < 0) return errno;
      got = static_cast<std::size_t>(read);
      return 0;
    }
  }

 private:
  int m_fd;
  std::uint64_t m_size;
};

int Result(int value) { return value == 0 ? 0 : errno; }

void Describe(const struct stat& info, DiskEntry& entry) {
  if (S_ISREG(info.st_mode)) {
    entry.kind = DiskEntry::Kind::kFile;
  } else if (S_ISDIR(info.st_mode)) {
    entry.kind = DiskEntry::Kind::kFolder;
  } else if (S_ISLNK(info.st_mode)) {
    entry.kind = DiskEntry::Kind::kLink;
  } else {
    entry.kind = DiskEntry::Kind::kOther;
  }
  entry.size = static_cast<std::uint64_t>(info.st_size);
  entry.device = info.st_dev;
  entry.inode = info.st_ino;
  entry.modified = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
}

}  // namespace

int SystemDisk::Stat(const std::string& path, DiskEntry& entry) {
  entry = DiskEntry();
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return errno == ENOENT ? 0 : errno;
  Describe(info, entry);
  return 0;
}

int SystemDisk::ReadStream(const std::string& path, const Take& take) {
  // O_NONBLOCK: a FIFO planted at the name must not hang the run.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return errno;
  struct stat info {};
  int error = ::fstat(fd, &info) == 0 ? 0 : errno;
  if (!error && !S_ISREG(info.st_mode)) error = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
  std::vector<char> buffer(256 * 1024);
  while (!error) {
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) error = errno;
    if (got <= 0) break;
    take(buffer.data(), static_cast<std::size_t>(got));
  }
  ::close(fd);
  return error;
}

int SystemDisk::Open(const std::string& path, std::unique_ptr<ReadableFile>& file) {
  file.reset();
  // O_NONBLOCK: opening a FIFO with no writer would wait for one. Regular
  // files ignore the flag once open.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return errno;
  struct stat info {};
  int error = ::fstat(fd, &info) == 0 ? 0 : errno;
  if (!error && !S_ISREG(info.st_mode)) error = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
  if (error) {
    ::close(fd);
    return error;
  }
  file = std::make_unique<SystemReadableFile>(fd, static_cast<std::uint64_t>(info.st_size));
  return 0;
}

int SystemDisk::List(const std::string& folder, std::vector<std::string>& names) {
  names.clear();
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno;
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    const int error = errno;
    ::close(fd);
    return error;
  }
  int error = 0;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) {
      error = errno;
      break;
    }
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  return error;
}

int SystemDisk::Create(const std::string& path, std::unique_ptr<WritableFile>& file) {
  file.reset();
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return errno;
  file = std::make_unique<SystemFile>(fd);
  return 0;
}

int SystemDisk::MakeFolder(const std::string& path) { return Result(::mkdir(path.c_str(), 0777)); }

int SystemDisk::MakeUniqueFolder(std::string& pattern) {
  return ::mkdtemp(pattern.data()) != nullptr ? 0 : errno;
}

int SystemDisk::SyncFolder(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno;
  const int error = ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  // Some file systems cannot sync a folder; they keep it in order without.
  return error == EINVAL ? 0 : error;
}

int SystemDisk::RenameNoReplace(const std::string& from, const std::string& to) {
  return Result(::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE));
}

int SystemDisk::Exchange(const std::string& first, const std::string& second) {
  return Result(::renameat2(AT_FDCWD, first.c_str(), AT_FDCWD, second.c_str(), RENAME_EXCHANGE));
}

int SystemDisk::Rename(const std::string& from, const std::string& to) {
  return Result(::rename(from.c_str(), to.c_str()));
}

int SystemDisk::Link(const std::string& existing, const std::string& name) {
  // No AT_SYMLINK_FOLLOW: a link at `existing` gets the second name itself.
  return Result(::linkat(AT_FDCWD, existing.c_str(), AT_FDCWD, name.c_str(), 0));
}

int SystemDisk::RemoveFile(const std::string& path) { return Result(::unlink(path.c_str())); }

int SystemDisk::RemoveFolder(const std::string& path) { return Result(::rmdir(path.c_str())); }

namespace {

class SystemLock final : public DiskLock {
 public:
  explicit SystemLock(int fd) : m_fd(fd) {}
  ~SystemLock() override { ::close(m_fd); }
  SystemLock(const SystemLock&) = delete;
  SystemLock& operator=(const SystemLock&) = delete;

  int Stat(DiskEntry& entry) override {
    entry = DiskEntry();
    struct stat info {};
    if (::fstat(m_fd, &info) != 0) return errno;
    Describe(info, entry);
    return 0;
  }

 private:
  int m_fd;
};

}  // namespace

int SystemDisk::Lock(const std::string& path, std::unique_ptr<DiskLock>& lock) {
  lock.reset();
  // O_NONBLOCK: a FIFO planted at the name must not hold the run.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) return errno;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::close(fd);
    return error;
  }
  lock = std::make_unique<SystemLock>(fd);
  return 0;
}

int Disk::CreateScratch(const std::string& folder, std::unique_ptr<ScratchFile>& file) {
  // An unnamed file where the file system can make one; elsewhere (FUSE,
  // some network file systems) a named one whose name goes at once.
  int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) {
    const int error = errno;
    if (error != EOPNOTSUPP && error != EISDIR && error != EINVAL) return error;
    std::string pattern = folder + "/.vellora-scratch-XXXXXX";
    fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) return errno;
    if (::unlink(pattern.c_str()) != 0) {
      const int unlinkError = errno;
      ::close(fd);
      return unlinkError;
    }
  }
  file = std::make_unique<SystemScratchFile>(fd);
  return 0;
}
