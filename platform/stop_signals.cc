#include "platform/stop_signals.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>

#include "platform/guarded_call.h"

namespace {

// A signal handler reaches nothing but what is static: these are the one
// pipe's write end and the count of stop signals so far.
std::atomic<int> g_writeFd{-1};
std::atomic<int> g_signalCount{0};
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler needs lock-free atomics");

constexpr int kStopSignals[] = {SIGTERM, SIGHUP};

struct sigaction g_previous[3];  // SIGTERM, SIGHUP, SIGALRM, as found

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

StopSignalPipe::StopSignalPipe() {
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
  Install(SIGALRM, OnHardExitAlarm, &g_previous[2]);
  Install(kStopSignals[0], OnStopSignal, &g_previous[0]);
  Install(kStopSignals[1], OnStopSignal, &g_previous[1]);
}

StopSignalPipe::~StopSignalPipe() {
  sigaction(kStopSignals[0], &g_previous[0], nullptr);
  sigaction(kStopSignals[1], &g_previous[1], nullptr);
  // A hard exit still pending belongs to a window that closed in time.
  alarm(0);
  sigaction(SIGALRM, &g_previous[2], nullptr);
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

StopSignals::StopSignals(std::function<void(int count)> onSignal)
    : m_notifier(std::make_unique<QSocketNotifier>(m_pipe.ReadFd(), QSocketNotifier::Read)),
      m_onSignal(std::move(onSignal)) {
  QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(),
                   [this] { OnReadable(); });
}

StopSignals::~StopSignals() = default;

void StopSignals::OnReadable() {
  for (int arrived = m_pipe.TakeArrived(); arrived > 0; --arrived) {
    const int count = ++m_count;
    RunGuarded(QApplication::activeWindow(), [this, count] { m_onSignal(count); });
  }
}
