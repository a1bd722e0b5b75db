#ifndef VELLORA_TESTS_SUPPORT_FAULTY_DISK_H
#define VELLORA_TESTS_SUPPORT_FAULTY_DISK_H

#include <atomic>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "disk/disk.h"

// The real file system, with one call made to fail the way a full, broken
// or read-only disk would: the N-th call of one kind (counting from 1, over
// every thread) fails with the errno asked for, and every call after it of
// the same kind too when `sticky` (a disk that is full stays full).
// Calls are counted even when no fault is set, so a first run tells how
// many fault points a conversion has.
class FaultyDisk final : public Disk {
 public:
  // kRead: a read of a file made by Open (a book's pages, archives, PDFs).
  enum class Call { kWrite, kSync, kRename, kMakeFolder, kRemove, kRead, kCount };

  struct Fault {
    Fault() = default;
    Fault(Call call, int nth, int error, bool sticky = false, bool crash = false,
          std::string where = "")
        : call(call), nth(nth), error(error), sticky(sticky), crash(crash), where(std::move(where)) {}

    Call call = Call::kWrite;
    int nth = 0;       // 0: no fault
    int error = 0;     // ENOSPC, EDQUOT, EIO, EROFS, ENAMETOOLONG...
    bool sticky = false;
    // Instead of failing, the process ends at once (_exit) before the call,
    // as a crash or a power cut would end it: for a forked child.
    bool crash = false;
    // Not empty: only calls on paths holding this text count (a file's
    // writes and syncs go by the path it was created at, its reads by the
    // path it was opened at; a rename by where it moves from).
    std::string where;
  };

  // What the file system under the fake can do. FUSE file systems know no
  // renameat2 flags and answer EINVAL to them: ntfs-3g has hard links,
  // exFAT has none.
  enum class System { kFull, kNoRenameFlags, kNoRenameFlagsNoLinks };

  FaultyDisk() = default;
  explicit FaultyDisk(Fault fault, System system = System::kFull)
      : m_fault(fault), m_system(system) {}
  explicit FaultyDisk(System system) : m_system(system) {}

  int Calls(Call call) const { return m_counts[static_cast<int>(call)].load(); }
  bool Fired() const { return m_fired.load(); }

  // Runs `action` just before the `nth` call of that kind: the user (or
  // another run) doing something while a run works.
  void Before(Call call, int nth, std::function<void()> action) {
    m_before = {call, nth, std::move(action)};
  }
  // What Identify answers, changed: a file system that reuses an inode, or
  // another drive with the same device number, whenever a test wants it.
  using IdentityChange = std::function<void(const std::string& path, DiskIdentity& identity)>;
  void ChangeIdentities(IdentityChange change) { m_identityChange = std::move(change); }

  int Stat(const std::string& path, DiskEntry& entry) override { return m_disk.Stat(path, entry); }
  int ReadStream(const std::string& path, const Take& take) override {
    return m_disk.ReadStream(path, take);
  }
  int Open(const std::string& path, std::unique_ptr<ReadableFile>& file) override {
    std::unique_ptr<ReadableFile> real;
    if (const int error = m_disk.Open(path, real)) return error;
    file = std::make_unique<Readable>(*this, std::move(real), path);
    return 0;
  }
  int List(const std::string& folder, std::vector<std::string>& names) override {
    return m_disk.List(folder, names);
  }
  int Create(const std::string& path, std::unique_ptr<WritableFile>& file) override {
    if (const int error = Count(Call::kWrite, path)) return error;
    std::unique_ptr<WritableFile> real;
    if (const int error = m_disk.Create(path, real)) return error;
    file = std::make_unique<File>(*this, std::move(real), path);
    return 0;
  }
  int MakeFolder(const std::string& path) override {
    if (const int error = Count(Call::kMakeFolder, path)) return error;
    return m_disk.MakeFolder(path);
  }
  int MakeUniqueFolder(std::string& pattern) override {
    if (const int error = Count(Call::kMakeFolder, pattern)) return error;
    return m_disk.MakeUniqueFolder(pattern);
  }
  int SyncFolder(const std::string& path) override {
    if (const int error = Count(Call::kSync, path)) return error;
    return m_disk.SyncFolder(path);
  }
  int RenameNoReplace(const std::string& from, const std::string& to) override {
    if (const int error = Count(Call::kRename, from)) return error;
    if (m_system != System::kFull) return EINVAL;
    return m_disk.RenameNoReplace(from, to);
  }
  int Exchange(const std::string& first, const std::string& second) override {
    if (const int error = Count(Call::kRename, first)) return error;
    if (m_system != System::kFull) return EINVAL;
    return m_disk.Exchange(first, second);
  }
  int Rename(const std::string& from, const std::string& to) override {
    if (const int error = Count(Call::kRename, from)) return error;
    return m_disk.Rename(from, to);
  }
  int Link(const std::string& existing, const std::string& name) override {
    if (const int error = Count(Call::kRename, existing)) return error;
    if (m_system == System::kNoRenameFlagsNoLinks) return EPERM;
    return m_disk.Link(existing, name);
  }
  int RemoveFile(const std::string& path) override {
    if (const int error = Count(Call::kRemove, path)) return error;
    return m_disk.RemoveFile(path);
  }
  int RemoveFolder(const std::string& path) override {
    if (const int error = Count(Call::kRemove, path)) return error;
    return m_disk.RemoveFolder(path);
  }
  // Making a scratch file and writing to it are writes; reading it is not
  // failed.
  int CreateScratch(const std::string& folder, std::unique_ptr<ScratchFile>& file) override {
    if (const int error = Count(Call::kWrite, folder)) return error;
    std::unique_ptr<ScratchFile> real;
    if (const int error = m_disk.CreateScratch(folder, real)) return error;
    file = std::make_unique<Scratch>(*this, std::move(real), folder);
    return 0;
  }
  // Taking the lock may make its file: a write.
  int Lock(const std::string& path, std::unique_ptr<DiskLock>& lock) override {
    if (const int error = Count(Call::kWrite, path)) return error;
    return m_disk.Lock(path, lock);
  }
  int Identify(const std::string& path, DiskIdentity& identity) override {
    if (const int error = m_disk.Identify(path, identity)) return error;
    if (m_identityChange) m_identityChange(path, identity);
    return 0;
  }

 private:
  class File final : public WritableFile {
   public:
    File(FaultyDisk& disk, std::unique_ptr<WritableFile> real, std::string path)
        : m_disk(disk), m_real(std::move(real)), m_path(std::move(path)) {}
    int Write(const void* data, std::size_t size) override {
      if (const int error = m_disk.Count(Call::kWrite, m_path)) return error;
      return m_real->Write(data, size);
    }
    int Sync() override {
      if (const int error = m_disk.Count(Call::kSync, m_path)) return error;
      return m_real->Sync();
    }
    int Close() override { return m_real->Close(); }

   private:
    FaultyDisk& m_disk;
    std::unique_ptr<WritableFile> m_real;
    std::string m_path;
  };

  class Readable final : public ReadableFile {
   public:
    Readable(FaultyDisk& disk, std::unique_ptr<ReadableFile> real, std::string path)
        : m_disk(disk), m_real(std::move(real)), m_path(std::move(path)) {}
    std::uint64_t Size() const override { return m_real->Size(); }
    int ReadAt(std::uint64_t offset, void* data, std::size_t size, std::size_t& got) override {
      got = 0;
      if (const int error = m_disk.Count(Call::kRead, m_path)) return error;
      return m_real->ReadAt(offset, data, size, got);
    }

   private:
    FaultyDisk& m_disk;
    std::unique_ptr<ReadableFile> m_real;
    std::string m_path;
  };

  class Scratch final : public ScratchFile {
   public:
    Scratch(FaultyDisk& disk, std::unique_ptr<ScratchFile> real, std::string folder)
        : m_disk(disk), m_real(std::move(real)), m_folder(std::move(folder)) {}
    int Write(const void* data, std::size_t size) override {
      if (const int error = m_disk.Count(Call::kWrite, m_folder)) return error;
      return m_real->Write(data, size);
    }
    int Read(std::uint64_t offset, void* data, std::size_t size) override {
      return m_real->Read(offset, data, size);
    }

   private:
    FaultyDisk& m_disk;
    std::unique_ptr<ScratchFile> m_real;
    std::string m_folder;
  };

  int Count(Call call, const std::string& path) {
    if (!m_fault.where.empty() && path.find(m_fault.where) == std::string::npos) return 0;
    const int n = ++m_counts[static_cast<int>(call)];
    if (m_before.action && call == m_before.call && n == m_before.nth) m_before.action();
    if (m_fault.nth == 0 || call != m_fault.call) return 0;
    if (n == m_fault.nth || (m_fault.sticky && n > m_fault.nth)) {
      if (m_fault.crash) ::_exit(0);
      m_fired.store(true);
      return m_fault.error;
    }
    return 0;
  }

  SystemDisk m_disk;
  Fault m_fault;
  struct Action {
    Call call = Call::kWrite;
    int nth = 0;
    std::function<void()> action;
  } m_before;
  IdentityChange m_identityChange;
  System m_system = System::kFull;
  std::atomic<int> m_counts[static_cast<int>(Call::kCount)] = {};
  std::atomic<bool> m_fired{false};
};

#endif
