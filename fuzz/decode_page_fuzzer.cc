// libFuzzer target: every page decoder on arbitrary bytes, through
// DecodePageBytes (see decode_page_bytes.h for how the input is laid out).

#include "fuzz/decode_page_bytes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  DecodePageFuzzBytes(data, size);
  return 0;
}
