#include "cli/stop_signals.h"

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <pthread.h>
#include <sys/signalfd.h>
#include <system_error>
#include <unistd.h>

namespace {

sigset_t StopSignalSet() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGHUP);
  return signals;
}

// poll() without EINTR: a signal that is not blocked (SIGWINCH, SIGCHLD)
// does not end the wait early.
int PollRetrying(pollfd* fds, nfds_t count, int milliseconds) {
  for (;;) {
    const int ready = poll(fds, count, milliseconds);
    if (ready >= 0 || errno != EINTR) return ready;
  }
}

}  // namespace

StopSignals::StopSignals() {
  std::signal(SIGPIPE, SIG_IGN);
  const sigset_t signals = StopSignalSet();
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  m_fd = signalfd(-1, &signals, SFD_CLOEXEC | SFD_NONBLOCK);
  if (m_fd < 0) throw std::system_error(errno, std::generic_category(), "signalfd");
}

StopSignals::~StopSignals() { close(m_fd); }

int StopSignals::Take() {
  signalfd_siginfo info{};
  for (;;) {
    const ssize_t got = read(m_fd, &info, sizeof info);
    if (got == static_cast<ssize_t>(sizeof info)) return static_cast<int>(info.ssi_signo);
    if (got < 0 && errno == EINTR) continue;
    return 0;  // EAGAIN: none pending
  }
}

int StopSignals::Wait(int milliseconds) {
  pollfd ready{m_fd, POLLIN, 0};
  if (PollRetrying(&ready, 1, milliseconds) <= 0) return 0;
  return Take();
}

FdWait WaitForFdOrStop(const StopSignals& signals, int fd, short events, int milliseconds) {
  pollfd fds[2] = {{signals.Fd(), POLLIN, 0}, {fd, events, 0}};
  const int ready = PollRetrying(fds, 2, milliseconds);
  if (ready < 0) return FdWait::kReady;  // let the read or write say what is wrong
  if (fds[0].revents != 0) return FdWait::kStopSignal;
  if (fds[1].revents != 0) return FdWait::kReady;
  return FdWait::kTimedOut;
}
