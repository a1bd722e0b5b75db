#include "batch/page_queue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace {

SourcePage PageOf(int position, std::size_t bytes) {
  SourcePage page;
  page.position = position;
  page.bytes.assign(bytes, static_cast<unsigned char>(position));
  return page;
}

TEST(PageQueue, APageTakenByAWorkerCountsUntilTheWorkerIsDoneWithIt) {
  PageQueue queue(10, 300);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(queue.Push(PageOf(i, 100)));
  EXPECT_EQ(queue.BytesInFlight(), 300u);
  {
    PageQueue::Taken first = queue.Pop();
    PageQueue::Taken second = queue.Pop();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->position, 0);
    second->bytes = {};  // a worker drops the bytes once decoded; they count all the same
    EXPECT_EQ(queue.BytesInFlight(), 300u);
    first = PageQueue::Taken();
    EXPECT_EQ(queue.BytesInFlight(), 200u);
    PageQueue::Taken moved = std::move(second);
    EXPECT_EQ(queue.BytesInFlight(), 200u);
  }
  EXPECT_EQ(queue.BytesInFlight(), 100u);
  // Closed: the page still queued goes to a worker, then nothing more.
  queue.Close();
  EXPECT_FALSE(queue.Push(PageOf(3, 1)));
  {
    PageQueue::Taken last = queue.Pop();
    ASSERT_TRUE(last);
    EXPECT_EQ(last->position, 2);
  }
  EXPECT_EQ(queue.BytesInFlight(), 0u);
  EXPECT_FALSE(queue.Pop());
  EXPECT_EQ(queue.PeakBytesInFlight(), 300u);
}

struct FlowCase {
  const char* what;
  std::size_t capacity;
  std::size_t byteLimit;
  std::vector<std::size_t> pageBytes;
  int workers;
};

// Slow workers, so the reader keeps running into the bound; whatever the
// threads' timing, the bytes in flight never pass it, and a page over the
// bound alone still goes through.
TEST(PageQueue, BytesInFlightStayUnderTheLimitAndEveryPageArrivesOnce) {
  std::vector<std::size_t> mixed;
  for (std::size_t i = 0; i < 60; ++i) mixed.push_back(20 + (i * 37) % 90);
  std::vector<std::size_t> withGiant = mixed;
  withGiant.insert(withGiant.begin() + 30, 1000);
  withGiant.push_back(1000);
  const FlowCase cases[] = {
      {"pages under the limit", 8, 250, mixed, 3},
      {"one worker", 2, 150, mixed, 1},
      {"pages over the limit among them", 8, 250, withGiant, 4},
      {"the count binds first", 2, 100000, mixed, 2},
  };
  for (const FlowCase& c : cases) {
    PageQueue queue(c.capacity, c.byteLimit);
    std::vector<std::vector<SourcePage>> received(static_cast<std::size_t>(c.workers));
    std::vector<std::thread> workers;
    for (auto& mine : received) {
      workers.emplace_back([&queue, &mine] {
        while (PageQueue::Taken page = queue.Pop()) {
          for (int i = 0; i < 50; ++i) std::this_thread::yield();
          mine.push_back(std::move(*page));
        }
      });
    }
    bool allPushed = true;
    for (std::size_t i = 0; i < c.pageBytes.size(); ++i) {
      allPushed &= queue.Push(PageOf(static_cast<int>(i), c.pageBytes[i]));
    }
    queue.Close();
    for (std::thread& worker : workers) worker.join();

    EXPECT_TRUE(allPushed) << c.what;
    const std::size_t largest = *std::max_element(c.pageBytes.begin(), c.pageBytes.end());
    EXPECT_LE(queue.PeakBytesInFlight(), std::max(c.byteLimit, largest)) << c.what;
    EXPECT_EQ(queue.BytesInFlight(), 0u) << c.what;
    std::vector<int> seen(c.pageBytes.size(), 0);
    for (const auto& mine : received) {
      for (const SourcePage& page : mine) {
        const auto position = static_cast<std::size_t>(page.position);
        ASSERT_LT(position, seen.size()) << c.what;
        ++seen[position];
        EXPECT_EQ(page.bytes, PageOf(page.position, c.pageBytes[position]).bytes) << c.what;
      }
    }
    EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](int n) { return n == 1; })) << c.what;
  }
}

}  // namespace
