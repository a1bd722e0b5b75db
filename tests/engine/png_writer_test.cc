#include "engine/png_writer.h"

#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine_test_support.h"
#include "tests/support/test_requirements.h"
#include "tests/support/page_files.h"

namespace {

std::vector<unsigned char> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

// What a reader sees in the file: the header's layout and every sample,
// expanded to 8 bits, palette entries as RGB.
struct DecodedPng {
  int bitDepth = 0;
  int colorType = -1;
  int width = 0;
  int height = 0;
  std::vector<unsigned char> samples;  // interleaved: gray, or RGB for a palette
};

DecodedPng Decode(const std::vector<unsigned char>& bytes) {
  DecodedPng decoded;
  if (bytes.size() < 26) return decoded;
  // IHDR's data follows the 8-byte signature and the chunk's length and type.
  decoded.bitDepth = bytes[24];
  decoded.colorType = bytes[25];
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return decoded;
  image.format = decoded.colorType == PNG_COLOR_TYPE_PALETTE ? PNG_FORMAT_RGB : PNG_FORMAT_GRAY;
  std::vector<unsigned char> samples(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, samples.data(), 0, nullptr)) return decoded;
  decoded.width = static_cast<int>(image.width);
  decoded.height = static_cast<int>(image.height);
  decoded.samples = std::move(samples);
  return decoded;
}

// The page's samples as the decoder gives them: gray, or gray repeated as RGB.
std::vector<unsigned char> ExpectedSamples(const VImage& page, int copies) {
  std::vector<unsigned char> samples;
  cimg_forXY(page, x, y) samples.insert(samples.end(), copies, page(x, y));
  return samples;
}

// A dithered-looking page: pseudo-random levels from `levels`, with a band
// of the darkest and the brightest level. Odd width, so a row ends in half
// a byte.
VImage LevelPage(const std::vector<int>& levels, int width = 37, int height = 23) {
  const VImage noise = NoisePage(width, height, 1, 7);
  VImage page(width, height, 1, 1);
  cimg_forXY(page, x, y) {
    int k = noise(x, y) % static_cast<int>(levels.size());
    if (y == 0) k = 0;
    if (y == 1) k = static_cast<int>(levels.size()) - 1;
    page(x, y) = static_cast<unsigned char>(levels[static_cast<std::size_t>(k)]);
  }
  return page;
}

std::vector<int> DefaultLevels() { return DefaultSettings().targetPixels; }

PngPageFormat FourBit(std::vector<int> levels) {
  PngPageFormat format;
  format.bitDepth = 4;
  format.levels = std::move(levels);
  return format;
}

struct PackedCase {
  const char* name;
  std::vector<int> levels;     // the table the page is written with
  std::vector<int> pageLevels;  // the values the page holds
  int colorType;
};

class PackedPages : public ::testing::TestWithParam<PackedCase> {};

TEST_P(PackedPages, DecodeToTheSameValuesAndAreSmaller) {
  const PackedCase& c = GetParam();
  const VImage page = LevelPage(c.pageLevels);
  const std::vector<unsigned char> packed = EncodePngPage(page, FourBit(c.levels));
  const std::vector<unsigned char> full = EncodePngPage(page);

  const DecodedPng decoded = Decode(packed);
  EXPECT_EQ(decoded.bitDepth, 4);
  EXPECT_EQ(decoded.colorType, c.colorType);
  ASSERT_EQ(decoded.width, page.width());
  ASSERT_EQ(decoded.height, page.height());
  const int copies = c.colorType == PNG_COLOR_TYPE_PALETTE ? 3 : 1;
  EXPECT_EQ(decoded.samples, ExpectedSamples(page, copies));
  EXPECT_EQ(Decode(full).samples, ExpectedSamples(page, 1));
  EXPECT_LT(packed.size(), full.size());
}

INSTANTIATE_TEST_SUITE_P(
    Tables, PackedPages,
    ::testing::Values(
        PackedCase{"Default16", DefaultLevels(), DefaultLevels(), PNG_COLOR_TYPE_GRAY},
        PackedCase{"Default16SomeUsed", DefaultLevels(), {0, 34, 255}, PNG_COLOR_TYPE_GRAY},
        PackedCase{"Four", {0, 85, 170, 255}, {0, 85, 170, 255}, PNG_COLOR_TYPE_GRAY},
        PackedCase{"NotMultiplesOf17", {0, 40, 100, 128, 200, 250}, {0, 40, 100, 128, 200, 250},
                   PNG_COLOR_TYPE_PALETTE},
        PackedCase{"UnsortedWithDuplicates", {250, 3, 40, 3, 128}, {3, 40, 128, 250},
                   PNG_COLOR_TYPE_PALETTE},
        PackedCase{"PagesOwnValues", {}, {5, 17, 99, 200}, PNG_COLOR_TYPE_PALETTE}),
    [](const ::testing::TestParamInfo<PackedCase>& info) { return info.param.name; });

std::vector<int> Levels(int count, int step) {
  std::vector<int> levels;
  for (int k = 0; k < count; ++k) levels.push_back(k * step);
  return levels;
}

struct FullCase {
  const char* name;
  VImage page;
  std::vector<int> levels;
};

class PagesThatDoNotFit : public ::testing::TestWithParam<FullCase> {};

TEST_P(PagesThatDoNotFit, StayEightBitByteForByte) {
  const FullCase& c = GetParam();
  const std::vector<unsigned char> packed = EncodePngPage(c.page, FourBit(c.levels));
  EXPECT_EQ(Decode(packed).bitDepth, 8);
  EXPECT_EQ(packed, EncodePngPage(c.page));
}

INSTANTIATE_TEST_SUITE_P(
    Tables, PagesThatDoNotFit,
    ::testing::Values(
        FullCase{"SeventeenLevels", LevelPage(Levels(17, 15)), Levels(17, 15)},
        FullCase{"ValueOutsideTable", LevelPage({0, 17, 34, 35}), DefaultLevels()},
        FullCase{"PageWithSeventeenOwnValues", LevelPage(Levels(17, 15)), {}},
        FullCase{"ThreeChannels", UniformPage(9, 5, 3, 0), DefaultLevels()},
        FullCase{"GrayWithAlpha", UniformPage(9, 5, 2, 255), DefaultLevels()}),
    [](const ::testing::TestParamInfo<FullCase>& info) { return info.param.name; });

TEST(PngWriter, FileHoldsTheEncodedBytes) {
  TempFolder folder;
  const VImage page = LevelPage(DefaultLevels(), 600, 80);
  for (const PngPageFormat& format : {PngPageFormat{}, FourBit(DefaultLevels())}) {
    WritePngPage(page, folder / "page.png", format);
    EXPECT_EQ(ReadBytes(folder / "page.png"), EncodePngPage(page, format));
  }
  EXPECT_EQ(FolderEntries(folder.path()), std::vector<std::string>{"page.png"});
}

// How many writes a page takes: the first fault that no longer fires.
int CountWrites(const VImage& page, const PngPageFormat& format, const std::string& path) {
  for (int n = 1; n < 100000; ++n) {
    try {
      WritePngPage(page, path, format, WriteFault{n, EIO});
      std::filesystem::remove(path);
      return n - 1;
    } catch (const WriteError&) {
    }
  }
  return 0;
}

enum class Which { kFirst, kMiddle, kLast };

struct PageFaultCase {
  const char* name;
  Which which;
  int error;
  const char* reason;
  int bitDepth;
};

class PageWriteFault : public ::testing::TestWithParam<PageFaultCase> {};

TEST_P(PageWriteFault, LeavesNeitherTargetNorPartialFile) {
  const PageFaultCase& c = GetParam();
  TempFolder folder;
  const std::string target = folder / "000001.png";
  const VImage page = LevelPage(DefaultLevels(), 200, 150);
  PngPageFormat format = FourBit(DefaultLevels());
  format.bitDepth = c.bitDepth;
  const int writes = CountWrites(page, format, target);
  ASSERT_GE(writes, 3);
  const int failing = c.which == Which::kFirst ? 1 : c.which == Which::kLast ? writes : writes / 2;

  try {
    WritePngPage(page, target, format, WriteFault{failing, c.error});
    FAIL() << "write " << failing << " of " << writes << " did not fail";
  } catch (const WriteError& error) {
    EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos) << error.what();
    EXPECT_NE(std::string(error.what()).find(target), std::string::npos) << error.what();
    EXPECT_EQ(error.systemError(), c.error);
  }
  EXPECT_TRUE(FolderEntries(folder.path()).empty());

  // An earlier page at the target survives the failure, and only a
  // complete write replaces it.
  const VImage earlier = UniformPage(8, 8, 1, 255);
  WritePngPage(earlier, target);
  const std::vector<unsigned char> earlierBytes = ReadBytes(target);
  EXPECT_THROW(WritePngPage(page, target, format, WriteFault{failing, c.error}), WriteError);
  EXPECT_EQ(ReadBytes(target), earlierBytes);
  EXPECT_EQ(FolderEntries(folder.path()), std::vector<std::string>{"000001.png"});
  WritePngPage(page, target, format);
  EXPECT_EQ(ReadBytes(target), EncodePngPage(page, format));
  EXPECT_EQ(FolderEntries(folder.path()), std::vector<std::string>{"000001.png"});
}

INSTANTIATE_TEST_SUITE_P(
    FirstMiddleLast, PageWriteFault,
    ::testing::Values(
        PageFaultCase{"FirstFull", Which::kFirst, ENOSPC, "No space left on device", 8},
        PageFaultCase{"MiddleFull", Which::kMiddle, ENOSPC, "No space left on device", 8},
        PageFaultCase{"LastBroken", Which::kLast, EIO, "Input/output error", 8},
        PageFaultCase{"FirstBroken4Bit", Which::kFirst, EIO, "Input/output error", 4},
        PageFaultCase{"MiddleFull4Bit", Which::kMiddle, ENOSPC, "No space left on device", 4},
        PageFaultCase{"LastFull4Bit", Which::kLast, ENOSPC, "No space left on device", 4}),
    [](const ::testing::TestParamInfo<PageFaultCase>& info) { return info.param.name; });

TEST(PngWriter, RefusedPagesCreateNoFile) {
  TempFolder folder;
  EXPECT_THROW(WritePngPage(VImage(), folder / "empty.png"), PageError);
  EXPECT_THROW(WritePngPage(UniformPage(4, 4, 5, 0), folder / "five.png"), PageError);
  EXPECT_TRUE(FolderEntries(folder.path()).empty());
}

TEST(PngWriter, CorpusPagesShrinkWithFourBits) {
  const std::string corpus = test_support::RequireCorpus("pages");
  if (corpus.empty()) return;
  // A real page mapped onto the 16 levels, the way a conversion leaves it.
  int pages = 0;
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    if (pages == 3) break;
    VImage page;
    try {
      page.load(entry.path().c_str());
    } catch (const cimg_library::CImgException&) {
      continue;
    }
    page = page.get_channel(0).resize(600, 800, 1, 1, 2);
    cimg_for(page, value, unsigned char) {
      *value = static_cast<unsigned char>((*value + 8) / 17 * 17);
    }
    const auto packed = EncodePngPage(page, FourBit(DefaultLevels()));
    EXPECT_EQ(Decode(packed).samples, ExpectedSamples(page, 1)) << entry.path();
    EXPECT_LT(packed.size(), EncodePngPage(page).size()) << entry.path();
    ++pages;
  }
}

}  // namespace
