#ifndef VELLORA_DISK_DISK_H
#define VELLORA_DISK_DISK_H

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The one way the run and the book writers reach the file system. Every
// call gives 0 or the errno the system gave, and nothing here throws, so a
// test can stand a fake in (tests/support/faulty_disk.h) that fails any
// read, write, sync, rename, folder creation, removal or lock the way a
// full, broken or read-only disk would, and see what the run leaves behind.
//
// No call but Open follows a symbolic link at its last component: a link
// planted where the program writes, reads or removes is an entry like any
// other. Open reads the user's books, where a link to a page or an archive
// stands for the file it names.

// What lstat says about a path.
struct DiskEntry {
  enum class Kind { kMissing, kFile, kFolder, kLink, kOther };
  Kind kind = Kind::kMissing;
  std::uint64_t size = 0;
  dev_t device = 0;
  ino_t inode = 0;
  std::int64_t modified = 0;  // the data's last change, in nanoseconds since 1970
};

// What tells a file or folder from every other, now and later. Device and
// inode say which one it is only while it exists: once it is gone a new one
// may get the same inode, and another drive mounted later the same device
// number. The file system's id (statfs's f_fsid, from its UUID on most)
// and the file's birth (its birth time, else its file handle, which holds
// the inode's generation) tell those apart. Either is "" where the file
// system does not give it.
struct DiskIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  std::string fileSystem;
  std::string birth;
};

// A file being written, created by Disk::Create.
class WritableFile {
 public:
  virtual ~WritableFile() = default;
  // Writes all of `size` bytes, or fails.
  virtual int Write(const void* data, std::size_t size) = 0;
  // fsync: the bytes are on the disk, not only in the system's cache.
  virtual int Sync() = 0;
  // Closes the file; a full disk may only show here. Destroying a file
  // closes it too, giving nothing back.
  virtual int Close() = 0;
};

// A file open for reading, made by Disk::Open. A file opened by SystemDisk
// holds nothing of its disk and may outlive it.
class ReadableFile {
 public:
  virtual ~ReadableFile() = default;
  // Its size when it was opened.
  virtual std::uint64_t Size() const = 0;
  // Reads at most `size` bytes from `offset` on; `got` says how many, 0 at
  // the file's end. Several threads may read one file at once.
  virtual int ReadAt(std::uint64_t offset, void* data, std::size_t size, std::size_t& got) = 0;
};

// A file for the program's own passing data, written and read back while
// it is open, made by Disk::CreateScratch. It has no name in any folder,
// so it is gone once closed, or once the process ends, however it ends.
class ScratchFile {
 public:
  virtual ~ScratchFile() = default;
  // Appends all of `size` bytes, or fails.
  virtual int Write(const void* data, std::size_t size) = 0;
  // Reads all of `size` bytes from `offset` on; EIO where the file ends
  // before.
  virtual int Read(std::uint64_t offset, void* data, std::size_t size) = 0;
};

// An advisory lock held by Disk::Lock, let go when destroyed (or when the
// process ends, however it ends).
class DiskLock {
 public:
  virtual ~DiskLock() = default;
  // fstat of the locked file: while it is held, no other file takes its
  // device and inode, so a path that no longer leads to them leads
  // somewhere else (the folder deleted and made again).
  virtual int Stat(DiskEntry& entry) = 0;
};

class Disk {
 public:
  virtual ~Disk() = default;

  // lstat. A path that does not exist is no error: its kind is kMissing.
  virtual int Stat(const std::string& path, DiskEntry& entry) = 0;
  // Hands the content of a regular file to `take` piece by piece, in
  // order; fails with ELOOP on a link, EISDIR on a folder, and EINVAL on
  // anything else that is not a regular file (a FIFO never blocks it).
  using Take = std::function<void(const char* data, std::size_t size)>;
  virtual int ReadStream(const std::string& path, const Take& take) = 0;
  // Opens a regular file for reading, a link at its last component
  // followed. EISDIR for a folder, EINVAL for anything else that is not a
  // regular file (opened without waiting: a FIFO never blocks it).
  virtual int Open(const std::string& path, std::unique_ptr<ReadableFile>& file) = 0;
  // The names in a folder, without "." and "..", in no particular order.
  virtual int List(const std::string& folder, std::vector<std::string>& names) = 0;

  // A new file (mode 0666 less the umask); an existing entry of that name,
  // link or not, is EEXIST.
  virtual int Create(const std::string& path, std::unique_ptr<WritableFile>& file) = 0;
  virtual int MakeFolder(const std::string& path) = 0;
  // mkdtemp: `pattern` ends in "XXXXXX", which is replaced by the name made.
  virtual int MakeUniqueFolder(std::string& pattern) = 0;
  // fsync of a folder: the entries renamed or made in it are on the disk.
  virtual int SyncFolder(const std::string& path) = 0;

  // Gives `from` the name `to`, only when `to` does not exist (EEXIST).
  virtual int RenameNoReplace(const std::string& from, const std::string& to) = 0;
  // Swaps the two names, both of which must exist, in one step.
  virtual int Exchange(const std::string& first, const std::string& second) = 0;
  // Gives `from` the name `to`, replacing a file there.
  virtual int Rename(const std::string& from, const std::string& to) = 0;
  // link: the file `existing` gets the second name `name`, only when `name`
  // does not exist (EEXIST). File systems without hard links (exFAT) refuse
  // it (EPERM, ENOSYS, EOPNOTSUPP).
  virtual int Link(const std::string& existing, const std::string& name) = 0;
  // unlink: a file or a link, never what a link points to.
  virtual int RemoveFile(const std::string& path) = 0;
  // rmdir: an empty folder.
  virtual int RemoveFolder(const std::string& path) = 0;

  // An exclusive lock on the file `path`, made (empty) when missing and
  // never written; EWOULDBLOCK while another process holds it.
  virtual int Lock(const std::string& path, std::unique_ptr<DiskLock>& lock) = 0;

  // A scratch file on the file system that holds `folder`, so that it
  // counts against the space the output has. Unless a stand-in overrides
  // it, this is the real file system's (system_disk.cc).
  virtual int CreateScratch(const std::string& folder, std::unique_ptr<ScratchFile>& file);

  // Who `path` is (its last component not followed).
  virtual int Identify(const std::string& path, DiskIdentity& identity) = 0;
};

// The real file system.
class SystemDisk final : public Disk {
 public:
  int Stat(const std::string& path, DiskEntry& entry) override;
  int ReadStream(const std::string& path, const Take& take) override;
  int Open(const std::string& path, std::unique_ptr<ReadableFile>& file) override;
  int List(const std::string& folder, std::vector<std::string>& names) override;
  int Create(const std::string& path, std::unique_ptr<WritableFile>& file) override;
  int MakeFolder(const std::string& path) override;
  int MakeUniqueFolder(std::string& pattern) override;
  int SyncFolder(const std::string& path) override;
  int RenameNoReplace(const std::string& from, const std::string& to) override;
  int Exchange(const std::string& first, const std::string& second) override;
  int Rename(const std::string& from, const std::string& to) override;
  int Link(const std::string& existing, const std::string& name) override;
  int RemoveFile(const std::string& path) override;
  int RemoveFolder(const std::string& path) override;
  int Lock(const std::string& path, std::unique_ptr<DiskLock>& lock) override;
  int Identify(const std::string& path, DiskIdentity& identity) override;
};

#endif
