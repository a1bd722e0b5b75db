#include "platform/window_thread.h"

#include <QMetaObject>
#include <QObject>
#include <QWidget>

#include "platform/guarded_call.h"

void PostToWindowThread(QObject* window, std::function<void()> call) {
  QMetaObject::invokeMethod(
      window,
      [window, call = std::move(call)] { RunGuarded(qobject_cast<QWidget*>(window), call); },
      Qt::QueuedConnection);
}

void ServedWait::Wait() {
  if (!m_finished) m_loop.exec(QEventLoop::ExcludeUserInputEvents);
}

void ServedWait::Finish() {
  m_finished = true;
  m_loop.quit();
}
