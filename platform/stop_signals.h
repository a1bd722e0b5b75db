#ifndef VELLORA_PLATFORM_STOP_SIGNALS_H
#define VELLORA_PLATFORM_STOP_SIGNALS_H

#include <functional>
#include <memory>

class QSocketNotifier;

// SIGTERM and SIGHUP (a shutdown, a logout, `kill`) ask the window program
// to end. Its pages must not be cut off halfway, so instead of ending at
// once the program is told on its window thread and closes as its close box
// would: it finishes the pages in progress, stops the run, and closes.
// Someone who sends a second signal means it: the window thread is told
// again and ends the program at once, and should it not get to that (busy,
// or stuck), the process ends itself kHardExitSeconds after that second
// signal anyway, with kStoppedExitStatus.

inline constexpr int kStoppedExitStatus = 130;  // as shells report a stop by signal
inline constexpr unsigned kHardExitSeconds = 3;

// The POSIX half, no Qt: the handlers, and a pipe they write one byte to per
// signal (the only thing a handler may safely do). One may exist at a time,
// since a signal has one handler per process. Destroying it puts the
// previous handlers back.
class StopSignalPipe {
 public:
  // Throws std::runtime_error when another one exists or the pipe cannot
  // be made.
  StopSignalPipe();
  ~StopSignalPipe();
  StopSignalPipe(const StopSignalPipe&) = delete;
  StopSignalPipe& operator=(const StopSignalPipe&) = delete;

  // Readable whenever a signal has arrived since the last TakeArrived.
  int ReadFd() const { return m_readFd; }
  // How many signals arrived since the last call; never blocks.
  int TakeArrived();

 private:
  int m_readFd = -1;
  int m_writeFd = -1;
};

// The Qt half: `onSignal(count)` runs on the thread that made this object,
// from its event loop (nested loops included), once per signal: count 1 for
// the first, 2 for the second, and so on. Guarded like a click handler.
class StopSignals {
 public:
  explicit StopSignals(std::function<void(int count)> onSignal);
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

 private:
  void OnReadable();

  StopSignalPipe m_pipe;
  std::unique_ptr<QSocketNotifier> m_notifier;
  std::function<void(int)> m_onSignal;
  int m_count = 0;
};

#endif
