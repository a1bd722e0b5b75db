#ifndef VELLORA_BATCH_PAGE_QUEUE_H
#define VELLORA_BATCH_PAGE_QUEUE_H

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>

#include "source/page_source.h"

// The pages of one book on their way from the reader (one thread, in page
// order) to the workers (any number). Each worker takes the next page when
// it is free, so a big page never leaves a core idle while another waits
// for it. Bounded: the reader waits while `capacity` pages wait, so no
// more than the pages in flight are held in memory.
class PageQueue {
 public:
  explicit PageQueue(std::size_t capacity) : m_capacity(capacity < 1 ? 1 : capacity) {}

  // Waits for room; false once the queue is closed (the page is dropped).
  bool Push(SourcePage page);
  // Waits for a page; nothing once the queue is closed and empty.
  std::optional<SourcePage> Pop();
  // No more pages: the workers finish what is queued, the reader stops.
  void Close();
  // Drops what waits and closes: a stop.
  void Abandon();

 private:
  const std::size_t m_capacity;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::deque<SourcePage> m_pages;
  bool m_closed = false;
};

#endif
