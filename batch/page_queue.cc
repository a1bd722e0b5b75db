#include "batch/page_queue.h"

#include <utility>

bool PageQueue::Push(SourcePage page) {
  std::unique_lock<std::mutex> lock(m_mutex);
  m_changed.wait(lock, [this] { return m_closed || m_pages.size() < m_capacity; });
  if (m_closed) return false;
  m_pages.push_back(std::move(page));
  m_changed.notify_all();
  return true;
}

std::optional<SourcePage> PageQueue::Pop() {
  std::unique_lock<std::mutex> lock(m_mutex);
  m_changed.wait(lock, [this] { return m_closed || !m_pages.empty(); });
  if (m_pages.empty()) return std::nullopt;
  SourcePage page = std::move(m_pages.front());
  m_pages.pop_front();
  m_changed.notify_all();
  return page;
}

void PageQueue::Close() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_closed = true;
  m_changed.notify_all();
}

void PageQueue::Abandon() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_pages.clear();
  m_closed = true;
  m_changed.notify_all();
}
