#include "cli/standard_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

void StandardOutput::Keep(int error) {
  int none = 0;
  // A stream error that left no errno is still a failed write.
  m_error.compare_exchange_strong(none, error != 0 ? error : EIO);
}

bool StandardOutput::Write(const std::string& text) {
  if (Failed()) return false;
  errno = 0;
  if (std::fputs(text.c_str(), stdout) == EOF || std::fflush(stdout) != 0) Keep(errno);
  return !Failed();
}

void StandardOutput::CheckReader() {
  struct stat status {};
  if (Failed() || fstat(STDOUT_FILENO, &status) != 0 || !S_ISFIFO(status.st_mode)) return;
  // The write end of a pipe without a reader polls as an error.
  pollfd output{STDOUT_FILENO, 0, 0};
  if (poll(&output, 1, 0) == 1 && (output.revents & POLLERR) != 0) Keep(EPIPE);
}

bool StandardOutput::Close() {
  errno = 0;
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) Keep(errno);
  errno = 0;
  if (std::fclose(stdout) != 0) Keep(errno);
  return !Failed();
}

void StandardOutput::ReportFailure() {
  if (!Failed() || m_reported.exchange(true)) return;
  std::fprintf(stderr, "vellora-cli: standard output: %s\n", std::strerror(m_error.load()));
  std::fflush(stderr);
}
