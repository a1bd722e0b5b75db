#include "cli/stoppable_io.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

constexpr int kReaderRetryMilliseconds = 50;

}  // namespace

ReadOutcome ReadNamedFile(const std::string& path, ConsoleStopSignals& signals) {
  ReadOutcome outcome;
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    outcome.openError = errno;
    return outcome;
  }
  char buffer[65536];
  for (;;) {
    // A FIFO whose writer has not come yet reads as empty: wait for it first.
    if (WaitForFdOrStop(signals, fd, POLLIN, -1) == FdWait::kStopSignal) {
      outcome.stopSignal = signals.Take();
      break;
    }
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got > 0) {
      outcome.bytes.append(buffer, static_cast<size_t>(got));
    } else if (got == 0) {
      break;
    } else if (errno != EINTR && errno != EAGAIN) {
      outcome.readError = errno;
      break;
    }
  }
  close(fd);
  return outcome;
}

WriteOutcome WriteToFd(int fd, const std::string& text, ConsoleStopSignals& signals) {
  WriteOutcome outcome;
  size_t written = 0;
  while (written < text.size()) {
    if (WaitForFdOrStop(signals, fd, POLLOUT, -1) == FdWait::kStopSignal) {
      outcome.stopSignal = signals.Take();
      return outcome;
    }
    // Once poll finds a pipe writable, PIPE_BUF bytes go in without waiting,
    // even where the descriptor itself would wait (standard output).
    const size_t chunk = std::min<size_t>(text.size() - written, PIPE_BUF);
    const ssize_t got = write(fd, text.data() + written, chunk);
    if (got > 0) {
      written += static_cast<size_t>(got);
    } else if (got < 0 && errno != EINTR && errno != EAGAIN) {
      outcome.error = errno;
      return outcome;
    }
  }
  return outcome;
}

WriteOutcome WriteThroughFile(const std::string& path, const std::string& text,
                              ConsoleStopSignals& signals) {
  WriteOutcome outcome;
  int fd = -1;
  for (;;) {
    fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0) break;
    if (errno == EINTR) continue;
    if (errno != ENXIO) {  // ENXIO: a FIFO that nobody reads yet
      outcome.error = errno;
      return outcome;
    }
    if (const int signal = signals.Wait(kReaderRetryMilliseconds)) {
      outcome.stopSignal = signal;
      return outcome;
    }
  }
  outcome = WriteToFd(fd, text, signals);
  if (close(fd) != 0 && outcome.error == 0 && outcome.stopSignal == 0) outcome.error = errno;
  return outcome;
}
