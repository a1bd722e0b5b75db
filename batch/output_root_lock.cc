#include "batch/output_root_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "batch/folder_paths.h"

std::optional<std::string> OutputRootLock::Acquire(const std::string& outputRoot,
                                                   OutputRootLock& lock) {
  const std::string path = JoinPath(outputRoot, kFileName);
  const int fd =
      ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) return "can not lock " + outputRoot + ": " + std::strerror(errno);
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK) {
      return "another Vellora run is writing into " + outputRoot + "; wait until it has ended";
    }
    return "can not lock " + outputRoot + ": " + std::strerror(error);
  }
  lock = OutputRootLock();
  lock.m_fd = fd;
  return std::nullopt;
}

OutputRootLock::OutputRootLock(OutputRootLock&& other) noexcept : m_fd(other.m_fd) {
  other.m_fd = -1;
}

OutputRootLock& OutputRootLock::operator=(OutputRootLock&& other) noexcept {
  if (this != &other) {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = other.m_fd;
    other.m_fd = -1;
  }
  return *this;
}

OutputRootLock::~OutputRootLock() {
  if (m_fd >= 0) ::close(m_fd);
}
