#ifndef VELLORA_BATCH_RUN_PROGRESS_H
#define VELLORA_BATCH_RUN_PROGRESS_H

#include <atomic>
#include <mutex>

// What the run's threads share beside their own book: whether to halt, and
// the progress count the front end's clock reads from its own thread.
struct RunFlags {
  std::atomic<bool> stopRequested{false};
  std::atomic<bool> outputFull{false};
  bool Halted() const { return stopRequested.load() || outputFull.load(); }
};

class RunProgress {
 public:
  void Add(int steps) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_processed += steps;
  }
  int Processed() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_processed;
  }

 private:
  mutable std::mutex m_mutex;
  int m_processed = 0;
};

#endif
