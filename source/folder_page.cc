#include "source/folder_page.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <system_error>

#include "source/archive_limits.h"

namespace {

constexpr std::size_t kGrowBytes = 64 * 1024;

class OpenFile {
 public:
  explicit OpenFile(int fd) : m_fd(fd) {}
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  ~OpenFile() {
    if (m_fd >= 0) ::close(m_fd);
  }
  int Get() const { return m_fd; }

 private:
  int m_fd;
};

FolderPageBytes Failed(std::string reason) {
  FolderPageBytes failed;
  failed.error = std::move(reason);
  return failed;
}

// strerror's words without its shared buffer: pages are read beside other threads.
std::string SystemWords(int error) { return std::generic_category().message(error); }

}  // namespace

FolderPageBytes ReadFolderPage(const std::string& path) {
  // O_NONBLOCK: opening a fifo with no writer would wait for one. Regular
  // files ignore the flag once open.
  OpenFile file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (file.Get() < 0) return Failed(SystemWords(errno));
  struct stat facts {};
  if (::fstat(file.Get(), &facts) != 0) return Failed(SystemWords(errno));
  if (!S_ISREG(facts.st_mode)) return Failed("not a regular file");
  if (static_cast<std::uint64_t>(facts.st_size) > kMaxPageBytes) return Failed(PageTooLargeReason());

  // One byte more than the size told, to see a file that grows meanwhile.
  FolderPageBytes read;
  read.bytes.resize(static_cast<std::size_t>(facts.st_size) + 1);
  std::size_t used = 0;
  while (true) {
    if (used == read.bytes.size()) {
      if (used > kMaxPageBytes) return Failed(PageTooLargeReason());
      read.bytes.resize(std::min<std::size_t>(used + std::max(used, kGrowBytes), kMaxPageBytes + 1));
    }
    const ssize_t got = ::read(file.Get(), read.bytes.data() + used, read.bytes.size() - used);
    if (got < 0) {
      if (errno == EINTR) continue;
      return Failed(SystemWords(errno));
    }
    if (got == 0) break;
    used += static_cast<std::size_t>(got);
  }
  read.bytes.resize(used);
  return read;
}
