#include "platform/window_stop_signals.h"

#include <QApplication>
#include <QSocketNotifier>

#include "platform/guarded_call.h"

WindowStopSignals::WindowStopSignals(std::function<void(int count)> onSignal)
    : m_notifier(std::make_unique<QSocketNotifier>(m_pipe.ReadFd(), QSocketNotifier::Read)),
      m_onSignal(std::move(onSignal)) {
  QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(),
                   [this] { OnReadable(); });
}

WindowStopSignals::~WindowStopSignals() = default;

void WindowStopSignals::OnReadable() {
  for (int arrived = m_pipe.TakeArrived(); arrived > 0; --arrived) {
    const int count = ++m_count;
    RunGuarded(QApplication::activeWindow(), [this, count] { m_onSignal(count); });
  }
}
