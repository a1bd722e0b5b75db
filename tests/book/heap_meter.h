#ifndef VELLORA_TESTS_BOOK_HEAP_METER_H
#define VELLORA_TESTS_BOOK_HEAP_METER_H

#include <cstdint>

// The bytes held through operator new, counted by the replacement
// operators in heap_meter.cc (every allocation of this test program, on
// every thread): a test measures what a piece of code holds at its peak,
// without asking the code.
class HeapMeter {
 public:
  // Starts measuring from what is held now.
  HeapMeter();
  // The most held at any moment since, above what was held at the start.
  std::int64_t PeakBytes() const;

 private:
  std::int64_t m_start;
};

#endif
