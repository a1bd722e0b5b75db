#ifndef VELLORA_DISK_DISK_ERROR_H
#define VELLORA_DISK_DISK_ERROR_H

#include <cerrno>
#include <stdexcept>
#include <string>

// A file-system call refused: the message names the path and says why in
// the system's words ("No space left on device"), and the errno stays at
// hand, so a run stops at a full disk instead of failing every book the
// same way.
class DiskError : public std::runtime_error {
 public:
  DiskError(const std::string& path, int systemError);
  // `what` says what was being done: "cannot write", "cannot put in place".
  DiskError(const std::string& path, const std::string& what, int systemError);

  int systemError() const { return m_systemError; }
  bool diskFull() const { return m_systemError == ENOSPC || m_systemError == EDQUOT; }

 private:
  int m_systemError;
};

// Throws DiskError when `result` (a Disk call's answer) is not 0.
void ThrowIfFailed(int result, const std::string& path, const std::string& what);

#endif
