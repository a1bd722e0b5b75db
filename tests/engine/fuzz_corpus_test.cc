// Replays the page inputs kept from fuzzing (fuzz/corpus/convert_image and
// fuzz/corpus/decode_page): each file is named for what it must do,
// "converts-..." / "decodes-..." or "refused-...".

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine_test_support.h"
#include "fuzz/convert_page_bytes.h"
#include "fuzz/decode_page_bytes.h"

namespace {

TEST(FuzzCorpus, PageInputsConvertOrAreRefusedAsNamed) {
  const std::string corpus = std::string(VELLORA_SOURCE_DIR) + "/fuzz/corpus/convert_image";
  TempFolder scratch;
  int replayed = 0;
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    const std::string name = entry.path().filename().string();
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    bool converted = false;
    EXPECT_NO_THROW(converted = ConvertPageBytes(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                                 bytes.size(), scratch.path()))
        << name;
    EXPECT_EQ(converted, name.rfind("converts-", 0) == 0) << name;
    ++replayed;
  }
  EXPECT_GT(replayed, 0);
}

TEST(FuzzCorpus, DecoderInputsDecodeOrAreRefusedAsNamed) {
  const std::string corpus = std::string(VELLORA_SOURCE_DIR) + "/fuzz/corpus/decode_page";
  int replayed = 0;
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    const std::string name = entry.path().filename().string();
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    bool decoded = false;
    EXPECT_NO_THROW(decoded = DecodePageFuzzBytes(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                                  bytes.size()))
        << name;
    EXPECT_EQ(decoded, name.rfind("decodes-", 0) == 0) << name;
    ++replayed;
  }
  EXPECT_GT(replayed, 0);
}

}  // namespace
