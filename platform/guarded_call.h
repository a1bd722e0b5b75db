#ifndef VELLORA_PLATFORM_GUARDED_CALL_H
#define VELLORA_PLATFORM_GUARDED_CALL_H

#include <functional>
#include <string>

#include <QApplication>

class QWidget;

// Work the window thread does for the user (a click, a drop, a posted call)
// may call libraries that throw: boost::filesystem::absolute throws when the
// current folder has been deleted, for one. Such an exception must not end
// the program, and must not unwind through Qt's own frames either, which
// are not written for it. These catch it where the work starts and tell the
// user, and the window goes on.

// Runs `call`; a std::exception (or anything else) it throws is shown in a
// message over `owner` instead. True when the call returned normally.
bool RunGuarded(QWidget* owner, const std::function<void()>& call);

// The message that tells a caught exception.
std::string FailedActionText(const std::string& what);

// The application object of the window program: events whose handlers throw
// are caught at delivery, for whatever no RunGuarded wraps.
class GuardedApplication : public QApplication {
 public:
  using QApplication::QApplication;
  bool notify(QObject* receiver, QEvent* event) override;
};

#endif
