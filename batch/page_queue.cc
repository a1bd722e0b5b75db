#include "batch/page_queue.h"

#include <algorithm>
#include <utility>

PageQueue::Taken::Taken(Taken&& other) noexcept
    : m_queue(std::exchange(other.m_queue, nullptr)),
      m_page(std::move(other.m_page)),
      m_bytes(std::exchange(other.m_bytes, 0)),
      m_owner(other.m_owner) {}

PageQueue::Taken& PageQueue::Taken::operator=(Taken&& other) noexcept {
  if (this != &other) {
    Release();
    m_queue = std::exchange(other.m_queue, nullptr);
    m_page = std::move(other.m_page);
    m_bytes = std::exchange(other.m_bytes, 0);
    m_owner = other.m_owner;
  }
  return *this;
}

void PageQueue::Taken::Release() {
  if (!m_queue) return;
  m_page = SourcePage();  // freed before it stops counting
  std::exchange(m_queue, nullptr)->Done(m_bytes);
}

namespace {

// A page the source decoded holds its samples instead of its file's bytes.
std::size_t HeldBytes(const SourcePage& page) { return page.bytes.size() + page.image.size(); }

}  // namespace

bool PageQueue::Push(SourcePage page, std::uintptr_t owner) {
  const std::size_t bytes = HeldBytes(page);
  std::unique_lock<std::mutex> lock(m_mutex);
  m_room.wait(lock, [this, bytes] {
    return m_closed || (m_pagesInFlight < m_capacity &&
                        (m_bytesInFlight == 0 || m_bytesInFlight + bytes <= m_byteLimit));
  });
  if (m_closed) return false;
  m_pages.push_back({std::move(page), owner});
  ++m_pagesInFlight;
  m_bytesInFlight += bytes;
  m_peakBytes = std::max(m_peakBytes, m_bytesInFlight);
  m_pageReady.notify_one();
  return true;
}

PageQueue::Taken PageQueue::Pop() {
  std::unique_lock<std::mutex> lock(m_mutex);
  m_pageReady.wait(lock, [this] { return m_closed || !m_pages.empty(); });
  if (m_pages.empty()) return Taken();
  Queued queued = std::move(m_pages.front());
  m_pages.pop_front();
  const std::size_t bytes = HeldBytes(queued.page);
  return Taken(this, std::move(queued.page), bytes, queued.owner);
}

void PageQueue::Done(std::size_t bytes) {
  std::lock_guard<std::mutex> lock(m_mutex);
  --m_pagesInFlight;
  m_bytesInFlight -= bytes;
  m_room.notify_all();
}

void PageQueue::Close() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_closed = true;
  m_pageReady.notify_all();
  m_room.notify_all();
}

std::size_t PageQueue::BytesInFlight() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_bytesInFlight;
}

std::size_t PageQueue::PeakBytesInFlight() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_peakBytes;
}
