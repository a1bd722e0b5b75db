#ifndef VELLORA_CLI_STOP_SIGNALS_H
#define VELLORA_CLI_STOP_SIGNALS_H

// The signals that ask the command line to stop: SIGINT (Ctrl-C), SIGTERM
// (kill, a service manager) and SIGHUP (the terminal went away). They are
// blocked in every thread and read from a signalfd by the main thread alone,
// which decides what a stop means: a worker thread that took one would end
// the program in the middle of writing a page. Whatever the main thread
// waits for (a settings file, a FIFO with nobody at the other end, the run)
// it waits for together with this descriptor, so a stop always gets through.
//
// SIGPIPE is ignored: a closed pipe on standard output is a write error that
// the program notices and answers as a stop, not a death that leaves the
// run's staging folder and pngcrush children behind.
class StopSignals {
 public:
  // Call first thing in main, before any thread exists (every thread
  // inherits the mask) and before any file is opened. Throws
  // std::system_error when the signalfd cannot be made.
  StopSignals();
  // The signals stay blocked: threads of the run may still be ending.
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // Readable while a stop signal is pending.
  int Fd() const { return m_fd; }
  // Waits up to `milliseconds` (-1: for ever) for a stop signal; the
  // signal, or 0.
  int Wait(int milliseconds);
  // A stop signal already pending, taken; or 0. Never waits.
  int Take();

 private:
  int m_fd = -1;
};

// What waiting on a file descriptor along with the stop signals came to.
enum class FdWait { kReady, kStopSignal, kTimedOut };

// Waits up to `milliseconds` (-1: for ever) until `fd` has one of `events`
// (poll's, an error or hang-up counting as ready) or a stop signal is
// pending (left pending for the caller to Take).
FdWait WaitForFdOrStop(const StopSignals& signals, int fd, short events, int milliseconds);

#endif
