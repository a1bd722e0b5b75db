#include "platform/stop_signal_pipe.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {

// A signal handler reaches nothing but what is static: these are the one
// pipe's write end and the count of stop signals so far.
std::atomic<int> g_writeFd{-1};
std::atomic<int> g_signalCount{0};
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler needs lock-free atomics");

constexpr int kMaxHandled = 4;
struct sigaction g_previous[kMaxHandled];  // the stop signals' handlers, as found
struct sigaction g_previousAlarm;

void OnHardExitAlarm(int) { _exit(kStoppedExitStatus); }

void OnStopSignal(int signalNumber) {
  const int savedErrno = errno;
  const unsigned char byte = static_cast<unsigned char>(signalNumber);
  const int fd = g_writeFd.load();
  // A full pipe already says "signals arrived": the byte may be dropped.
  if (fd >= 0) {
    const ssize_t written = write(fd, &byte, 1);
    (void)written;
  }
  if (g_signalCount.fetch_add(1) + 1 == 2) alarm(kHardExitSeconds);
  errno = savedErrno;
}

void Install(int signalNumber, void (*handler)(int), struct sigaction* previous) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(signalNumber, &action, previous);
}

std::string SystemError(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

}  // namespace

StopSignalPipe::StopSignalPipe() : StopSignalPipe({SIGTERM, SIGHUP}) {}

StopSignalPipe::StopSignalPipe(std::initializer_list<int> handled) {
  if (handled.size() > static_cast<std::size_t>(kMaxSignals)) {
    throw std::runtime_error("too many stop signals");
  }
  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error(SystemError("pipe2"));
  int expected = -1;
  if (!g_writeFd.compare_exchange_strong(expected, fds[1])) {
    close(fds[0]);
    close(fds[1]);
    throw std::runtime_error("the stop signals are already being watched");
  }
  m_readFd = fds[0];
  m_writeFd = fds[1];
  g_signalCount = 0;
  Install(SIGALRM, OnHardExitAlarm, &g_previousAlarm);
  for (const int signal : handled) {
    Install(signal, OnStopSignal, &g_previous[m_signalCount]);
    m_signals[m_signalCount++] = signal;
  }
}

StopSignalPipe::~StopSignalPipe() {
  for (int i = 0; i < m_signalCount; ++i) sigaction(m_signals[i], &g_previous[i], nullptr);
  // A hard exit still pending belongs to a front end that ended in time.
  alarm(0);
  sigaction(SIGALRM, &g_previousAlarm, nullptr);
  g_writeFd = -1;
  close(m_writeFd);
  close(m_readFd);
}

int StopSignalPipe::TakeArrived() {
  int arrived = 0;
  unsigned char bytes[64];
  for (;;) {
    const ssize_t got = read(m_readFd, bytes, sizeof bytes);
    if (got > 0) {
      arrived += static_cast<int>(got);
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else {
      return arrived;  // empty (EAGAIN), or nothing more to read
    }
  }
}

int StopSignalPipe::TakeOne() {
  unsigned char byte = 0;
  for (;;) {
    const ssize_t got = read(m_readFd, &byte, 1);
    if (got == 1) return byte;
    if (got < 0 && errno == EINTR) continue;
    return 0;
  }
}
