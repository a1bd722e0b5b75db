#include "cli/console_stop_signals.h"

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <pthread.h>

namespace {

// poll() without EINTR: a signal that is not blocked (SIGWINCH, SIGCHLD)
// does not end the wait early.
int PollRetrying(pollfd* fds, nfds_t count, int milliseconds) {
  for (;;) {
    const int ready = poll(fds, count, milliseconds);
    if (ready >= 0 || errno != EINTR) return ready;
  }
}

}  // namespace

ConsoleStopSignals::ConsoleStopSignals() : m_pipe({SIGINT, SIGTERM, SIGHUP}) {
  std::signal(SIGPIPE, SIG_IGN);
}

ConsoleStopSignals::~ConsoleStopSignals() = default;

int ConsoleStopSignals::Take() { return m_pipe.TakeOne(); }

int ConsoleStopSignals::Wait(int milliseconds) {
  pollfd ready{m_pipe.ReadFd(), POLLIN, 0};
  if (PollRetrying(&ready, 1, milliseconds) <= 0) return 0;
  return Take();
}

StopSignalsKeptFromNewThreads::StopSignalsKeptFromNewThreads() {
  sigset_t stops;
  sigemptyset(&stops);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stops, signal);
  pthread_sigmask(SIG_BLOCK, &stops, &m_previous);
}

// A stop signal that came meanwhile was kept pending: it is taken now.
StopSignalsKeptFromNewThreads::~StopSignalsKeptFromNewThreads() {
  pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
}

FdWait WaitForFdOrStop(const ConsoleStopSignals& signals, int fd, short events, int milliseconds) {
  pollfd fds[2] = {{signals.Fd(), POLLIN, 0}, {fd, events, 0}};
  const int ready = PollRetrying(fds, 2, milliseconds);
  if (ready < 0) return FdWait::kReady;  // let the read or write say what is wrong
  if (fds[0].revents != 0) return FdWait::kStopSignal;
  if (fds[1].revents != 0) return FdWait::kReady;
  return FdWait::kTimedOut;
}
