#ifndef VELLORA_BATCH_PAGE_QUEUE_H
#define VELLORA_BATCH_PAGE_QUEUE_H

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>

#include "source/page_source.h"

// At most this many page bytes are in flight for one book, as read from the
// source: with 8 workers and pages of up to 256 MiB, a bound by count alone
// would hold gigabytes.
constexpr std::size_t kPageBytesInFlight = 512 * 1024 * 1024;

// The pages of one book on their way from the reader (one thread, in page
// order) to the workers (any number). Each worker takes the next page when
// it is free, so a big page never leaves a core idle while another waits
// for it.
//
// Bounded by the pages in flight: queued, or taken by a worker and not yet
// done with. The reader's Push waits while `capacity` pages are in flight,
// or while this page's bytes would take the bytes in flight past
// `byteLimit`; a page with no other bytes in flight always passes, so a
// page larger than the limit goes through alone instead of waiting forever.
// A worker is done with a page when the Taken that Pop gave it is destroyed.
// The queue must outlive every Taken it handed out.
class PageQueue {
 public:
  // A page taken by a worker. Its bytes count as in flight until the Taken
  // is destroyed (or moved from and the new owner destroyed): keep it for
  // as long as the page, or what it decodes to, is in memory. An empty
  // Taken (false) means the queue is closed and drained.
  class Taken {
   public:
    Taken() = default;
    Taken(Taken&& other) noexcept;
    Taken& operator=(Taken&& other) noexcept;
    Taken(const Taken&) = delete;
    Taken& operator=(const Taken&) = delete;
    ~Taken() { Release(); }

    explicit operator bool() const { return m_queue != nullptr; }
    // What Push was given beside the page: whose page it is.
    std::uintptr_t Owner() const { return m_owner; }
    SourcePage& operator*() { return m_page; }
    SourcePage* operator->() { return &m_page; }

   private:
    friend class PageQueue;
    Taken(PageQueue* queue, SourcePage page, std::size_t bytes, std::uintptr_t owner)
        : m_queue(queue), m_page(std::move(page)), m_bytes(bytes), m_owner(owner) {}
    void Release();

    PageQueue* m_queue = nullptr;
    SourcePage m_page;
    std::size_t m_bytes = 0;  // as counted when pushed, whatever the worker does to the page
    std::uintptr_t m_owner = 0;
  };

  explicit PageQueue(std::size_t capacity, std::size_t byteLimit = kPageBytesInFlight)
      : m_capacity(capacity < 1 ? 1 : capacity), m_byteLimit(byteLimit) {}
  PageQueue(const PageQueue&) = delete;
  PageQueue& operator=(const PageQueue&) = delete;

  // Waits for room; false once the queue is closed (the page is dropped).
  // `owner` travels with the page, for queues that carry the pages of
  // several books.
  bool Push(SourcePage page, std::uintptr_t owner = 0);
  // Waits for a page; an empty Taken once the queue is closed and empty.
  Taken Pop();
  // No more pages: the workers finish what is queued, the reader stops.
  void Close();

  // The page bytes in flight now, and the most there ever were at once.
  std::size_t BytesInFlight() const;
  std::size_t PeakBytesInFlight() const;

 private:
  void Done(std::size_t bytes);

  const std::size_t m_capacity;
  const std::size_t m_byteLimit;
  mutable std::mutex m_mutex;
  std::condition_variable m_pageReady;  // the workers wait on it
  std::condition_variable m_room;       // the reader waits on it
  struct Queued {
    SourcePage page;
    std::uintptr_t owner;
  };
  std::deque<Queued> m_pages;
  std::size_t m_pagesInFlight = 0;
  std::size_t m_bytesInFlight = 0;
  std::size_t m_peakBytes = 0;
  bool m_closed = false;
};

#endif
