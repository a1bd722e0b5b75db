#ifndef VELLORA_TESTS_SUPPORT_WRITE_ERROR_H
#define VELLORA_TESTS_SUPPORT_WRITE_ERROR_H

#include <cerrno>
#include <string>

#include "engine/page_error.h"

// A file could not be written because the system refused: the message says
// why in the system's words, and the errno stays at hand so that a run can
// stop at a full disk instead of failing every remaining page the same way.
class WriteError : public PageError {
 public:
  WriteError(const std::string& file, const std::string& reason, int systemError)
      : PageError(file, reason), systemError_(systemError) {}

  int systemError() const { return systemError_; }
  bool diskFull() const { return systemError_ == ENOSPC || systemError_ == EDQUOT; }

 private:
  int systemError_;
};

#endif
