// libFuzzer target: the settings-file reader and ParseColorTable on
// arbitrary text (see settings_bytes.h for the properties checked).

#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/scratch_folder.h"
#include "fuzz/settings_bytes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const ScratchFolder folder("vellora-fuzz-settings");
  const std::string problem = CheckSettingsBytes(data, size, folder.path());
  if (!problem.empty()) {
    std::fprintf(stderr, "settings property broken: %s\n", problem.c_str());
    std::abort();
  }
  return 0;
}
