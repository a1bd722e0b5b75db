#ifndef VELLORA_PLATFORM_WINDOW_THREAD_H
#define VELLORA_PLATFORM_WINDOW_THREAD_H

#include <functional>

#include <QEventLoop>

class QObject;

// Calls from other threads into a window. Such a thread never touches a
// widget itself: it posts the call, which the window's thread runs in turn
// with its other events. Posting never waits for the window, so a window
// that waits for that thread cannot deadlock with it.

// Runs `call` on `window`'s thread, after the events already queued there,
// and returns at once. Calls still queued when the window is destroyed are
// dropped, never run. An exception out of `call` is told in a message over
// the window (RunGuarded).
void PostToWindowThread(QObject* window, std::function<void()> call);

// A wait on the window's thread for something other threads finish. While
// it waits, the window keeps painting and runs the calls posted to it, but
// takes no input. Finish (on the window's thread) ends the wait; a Finish
// that comes first makes Wait return at once.
class ServedWait {
 public:
  void Wait();
  void Finish();

 private:
  QEventLoop m_loop;
  bool m_finished = false;
};

#endif
