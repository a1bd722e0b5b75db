#include "platform/processor_count.h"

#include <climits>
#include <thread>

int ProcessorCount() { return ProcessorCountFrom(std::thread::hardware_concurrency()); }

int ProcessorCountFrom(unsigned reported) {
  if (reported == 0) return 1;
  return reported > INT_MAX ? INT_MAX : static_cast<int>(reported);
}
