// libFuzzer target: ConvertImage on arbitrary page bytes (see
// convert_page_bytes.h for how the input is laid out).

#include <cstdlib>
#include <filesystem>
#include <string>

#include "fuzz/convert_page_bytes.h"
#include "fuzz/scratch_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const ScratchFolder folder("vellora-fuzz-page");
  ConvertPageBytes(data, size, folder.path());
  return 0;
}
