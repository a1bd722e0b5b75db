#include "platform/window_thread.h"

#include <QMetaObject>
#include <QObject>

void PostToWindowThread(QObject* window, std::function<void()> call) {
  QMetaObject::invokeMethod(window, std::move(call), Qt::QueuedConnection);
}

void ServedWait::Wait() {
  if (!m_finished) m_loop.exec(QEventLoop::ExcludeUserInputEvents);
}

void ServedWait::Finish() {
  m_finished = true;
  m_loop.quit();
}
