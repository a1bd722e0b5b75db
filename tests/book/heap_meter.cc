// Replaces the program's operator new and delete with ones that count the
// bytes held (as malloc sizes them) and the most ever held, for HeapMeter.
// The aligned forms are left to the library: nothing measured uses them.
#include "tests/book/heap_meter.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

struct HeapCount {
  std::atomic<std::int64_t> held{0};
  std::atomic<std::int64_t> peak{0};
};

HeapCount& Count() {
  static HeapCount count;
  return count;
}

void* Take(std::size_t size) {
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) return nullptr;
  HeapCount& count = Count();
  const std::int64_t held = count.held += static_cast<std::int64_t>(malloc_usable_size(block));
  std::int64_t peak = count.peak.load();
  while (held > peak && !count.peak.compare_exchange_weak(peak, held)) {
  }
  return block;
}

void Give(void* block) {
  if (block == nullptr) return;
  Count().held -= static_cast<std::int64_t>(malloc_usable_size(block));
  std::free(block);
}

void* TakeOrThrow(std::size_t size) {
  void* block = Take(size);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

}  // namespace

HeapMeter::HeapMeter() : m_start(Count().held.load()) { Count().peak.store(m_start); }

std::int64_t HeapMeter::PeakBytes() const { return Count().peak.load() - m_start; }

void* operator new(std::size_t size) { return TakeOrThrow(size); }
void* operator new[](std::size_t size) { return TakeOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Take(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Take(size); }
void operator delete(void* block) noexcept { Give(block); }
void operator delete[](void* block) noexcept { Give(block); }
void operator delete(void* block, std::size_t) noexcept { Give(block); }
void operator delete[](void* block, std::size_t) noexcept { Give(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { Give(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { Give(block); }
