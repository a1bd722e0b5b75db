#include "platform/guarded_call.h"

#include <exception>

#include "platform/message_box.h"

std::string FailedActionText(const std::string& what) {
  return "That could not be done, because of an unexpected error:\n" + what;
}

bool RunGuarded(QWidget* owner, const std::function<void()>& call) {
  std::string what;
  try {
    call();
    return true;
  } catch (const std::exception& error) {
    what = error.what();
  } catch (...) {
    what = "unknown error";
  }
  // Shown after the catch, so nothing of the failed call is still on the
  // stack while the message's own event loop runs.
  ShowMessage(owner, FailedActionText(what));
  return false;
}

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
  std::string what;
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& error) {
    what = error.what();
  } catch (...) {
    what = "unknown error";
  }
  // Over the active window: the receiver may be gone with the failed handler.
  ShowMessage(QApplication::activeWindow(), FailedActionText(what));
  return true;
}
