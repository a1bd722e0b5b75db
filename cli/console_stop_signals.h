#ifndef VELLORA_CLI_CONSOLE_STOP_SIGNALS_H
#define VELLORA_CLI_CONSOLE_STOP_SIGNALS_H

#include <csignal>

#include "platform/stop_signal_pipe.h"

// The signals that ask the command line to stop: SIGINT (Ctrl-C), SIGTERM
// (kill, a service manager) and SIGHUP (the terminal went away), taken the
// way the window takes its own (platform/stop_signal_pipe.h): a handler
// writes each into a pipe that the main thread alone reads, and the main
// thread decides what a stop means, so no thread is cut off in the middle
// of writing a page. Whatever the main thread waits for (a settings file, a
// FIFO with nobody at the other end, the run) it waits for together with
// this descriptor, so a stop always gets through; a second signal that the
// main thread cannot act on ends the process a few seconds later.
//
// SIGPIPE is ignored: a closed pipe on standard output is a write error that
// the program notices and answers as a stop, not a death that leaves the
// run's staging folder and pngcrush children behind.
class ConsoleStopSignals {
 public:
  // Call first thing in main, before any file is opened. Throws
  // std::runtime_error when the pipe cannot be made.
  ConsoleStopSignals();
  ~ConsoleStopSignals();
  ConsoleStopSignals(const ConsoleStopSignals&) = delete;
  ConsoleStopSignals& operator=(const ConsoleStopSignals&) = delete;

  // Readable while a stop signal is pending.
  int Fd() const { return m_pipe.ReadFd(); }
  // Waits up to `milliseconds` (-1: for ever) for a stop signal; the
  // signal, or 0.
  int Wait(int milliseconds);
  // A stop signal already pending, taken; or 0. Never waits.
  int Take();

 private:
  StopSignalPipe m_pipe;
};

// Keeps the stop signals off the threads this thread starts while one
// exists (they inherit its signal mask, so it blocks them here until it is
// destroyed): the kernel then hands every stop signal to the main thread,
// which runs the handler of each one pending before it goes on, so two
// signals that arrive together are both in the pipe before it takes the
// first, and no run or worker thread has its system calls cut short.
class StopSignalsKeptFromNewThreads {
 public:
  StopSignalsKeptFromNewThreads();
  ~StopSignalsKeptFromNewThreads();
  StopSignalsKeptFromNewThreads(const StopSignalsKeptFromNewThreads&) = delete;
  StopSignalsKeptFromNewThreads& operator=(const StopSignalsKeptFromNewThreads&) = delete;

 private:
  sigset_t m_previous;
};

// What waiting on a file descriptor along with the stop signals came to.
enum class FdWait { kReady, kStopSignal, kTimedOut };

// Waits up to `milliseconds` (-1: for ever) until `fd` has one of `events`
// (poll's, an error or hang-up counting as ready) or a stop signal is
// pending (left pending for the caller to Take).
FdWait WaitForFdOrStop(const ConsoleStopSignals& signals, int fd, short events, int milliseconds);

#endif
