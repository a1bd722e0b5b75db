#ifndef VELLORA_PLATFORM_STOP_SIGNAL_PIPE_H
#define VELLORA_PLATFORM_STOP_SIGNAL_PIPE_H

#include <initializer_list>

// How both front ends learn that the user wants to stop (SIGINT, SIGTERM,
// SIGHUP): a handler that does the only thing a handler may safely do,
// writing the signal's number as one byte into a pipe, which the front end
// reads on its own thread: the command line polls it together with whatever
// it waits for, the window through its event loop. Whichever thread the
// signal lands on, nothing is cut off in the middle of a page.
//
// Someone who sends a second signal means it: the front end is told again,
// and should it not get to acting on it (busy, or stuck), the process ends
// itself kHardExitSeconds after that second signal anyway, with
// kStoppedExitStatus.
//
// One may exist at a time, since a signal has one handler per process.
// Destroying it puts the previous handlers back.

inline constexpr int kStoppedExitStatus = 130;  // as shells report a stop by signal
inline constexpr unsigned kHardExitSeconds = 3;

class StopSignalPipe {
 public:
  // The window's default: SIGTERM and SIGHUP (a shutdown, a logout, `kill`).
  // Throws std::runtime_error when another one exists or the pipe cannot be
  // made.
  StopSignalPipe();
  explicit StopSignalPipe(std::initializer_list<int> handled);
  ~StopSignalPipe();
  StopSignalPipe(const StopSignalPipe&) = delete;
  StopSignalPipe& operator=(const StopSignalPipe&) = delete;

  // Readable whenever a signal has arrived and not been taken.
  int ReadFd() const { return m_readFd; }
  // How many signals arrived since the last call; never blocks.
  int TakeArrived();
  // The number of one signal that arrived and was not taken yet, or 0;
  // never blocks.
  int TakeOne();

 private:
  static constexpr int kMaxSignals = 4;
  int m_signals[kMaxSignals] = {};
  int m_signalCount = 0;
  int m_readFd = -1;
  int m_writeFd = -1;
};

#endif
