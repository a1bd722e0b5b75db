// Replays the settings inputs kept from fuzzing (fuzz/corpus/settings_file):
// every property the fuzzer checks holds, and each file reads or fails to
// read as its name says ("parsed-..." or "unreadable-...").

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "fuzz/scratch_folder.h"
#include "fuzz/settings_bytes.h"

namespace {

TEST(FuzzCorpus, SettingsInputsKeepTheirProperties) {
  const std::string corpus = std::string(VELLORA_SOURCE_DIR) + "/fuzz/corpus/settings_file";
  const ScratchFolder scratch("vellora-settings-corpus");
  int replayed = 0;
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    const std::string name = entry.path().filename().string();
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(CheckSettingsBytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(),
                                 scratch.path()),
              "")
        << name;
    ConversionSettings settings;
    const bool parsed = !LoadSettingsFile(settings, entry.path().string()).has_value();
    EXPECT_EQ(parsed, name.rfind("parsed-", 0) == 0) << name;
    ++replayed;
  }
  EXPECT_GT(replayed, 0);
}

}  // namespace
