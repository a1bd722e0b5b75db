#include "app/preview_worker.h"

#include <utility>

PreviewWorker::PreviewWorker(std::function<void(std::uint64_t, PagePreview)> deliver)
    : m_deliver(std::move(deliver)), m_thread([this] { Work(); }) {}

PreviewWorker::~PreviewWorker() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_ending = true;
    m_waiting.reset();
  }
  m_wake.notify_one();
  m_thread.join();
}

std::uint64_t PreviewWorker::Request(PreviewRequest request) {
  std::uint64_t number = 0;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_waiting = std::move(request);
    number = ++m_number;
  }
  m_wake.notify_one();
  return number;
}

void PreviewWorker::Work() {
  for (;;) {
    PreviewRequest request;
    std::uint64_t number = 0;
    {
      std::unique_lock<std::mutex> lock(m_mutex);
      m_wake.wait(lock, [this] { return m_ending || m_waiting.has_value(); });
      if (m_ending) return;
      request = std::move(*m_waiting);
      m_waiting.reset();
      number = m_number;
    }
    // MakePagePreview throws nothing.
    // A webtoon's preview reads the whole book: a newer request ends it.
    m_deliver(number, MakePagePreview(request, [this] {
                std::lock_guard<std::mutex> lock(m_mutex);
                return m_ending || m_waiting.has_value();
              }));
  }
}
