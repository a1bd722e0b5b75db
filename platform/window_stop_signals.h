#ifndef VELLORA_PLATFORM_WINDOW_STOP_SIGNALS_H
#define VELLORA_PLATFORM_WINDOW_STOP_SIGNALS_H

#include <functional>
#include <memory>

#include "platform/stop_signal_pipe.h"

class QSocketNotifier;

// SIGTERM and SIGHUP (a shutdown, a logout, `kill`) ask the window program
// to end. Its pages must not be cut off halfway, so instead of ending at
// once the program is told on its window thread and closes as its close box
// would: it finishes the pages in progress, stops the run, and closes.
// Someone who sends a second signal means it: the window thread is told
// again and ends the program at once, and should it not get to that (busy,
// or stuck), the process ends itself kHardExitSeconds after that second
// signal anyway, with kStoppedExitStatus.

// The Qt half: `onSignal(count)` runs on the thread that made this object,
// from its event loop (nested loops included), once per signal: count 1 for
// the first, 2 for the second, and so on. Guarded like a click handler.
class WindowStopSignals {
 public:
  explicit WindowStopSignals(std::function<void(int count)> onSignal);
  ~WindowStopSignals();
  WindowStopSignals(const WindowStopSignals&) = delete;
  WindowStopSignals& operator=(const WindowStopSignals&) = delete;

 private:
  void OnReadable();

  StopSignalPipe m_pipe;
  std::unique_ptr<QSocketNotifier> m_notifier;
  std::function<void(int)> m_onSignal;
  int m_count = 0;
};

#endif
