// Pages made to hurt: broken, lying, tiny, huge or forged files. Each one is
// either converted or refused with a PageError that names it; none may
// crash the converter, leave a file behind or make it allocate without bound.

#include <gtest/gtest.h>
#include <png.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/convert_image.h"
#include "engine/page_error.h"
#include "engine_test_support.h"
#include "hostile_pages.h"
#include "tests/support/test_requirements.h"
#include "tests/support/page_files.h"

namespace {

using namespace hostile_pages;

// Converts, or refuses with a message that starts with the file's path; no
// output file is left after a refusal. Returns the refusal's message, or
// nothing when the page converted.
std::optional<std::string> ConvertOrRefuseCleanly(const std::string& input, const std::string& output,
                                                  const PageSettings& settings = DefaultSettings()) {
  std::remove(output.c_str());
  try {
    ConvertImage(settings, BuildPalette(settings.targetPixels), input, output);
  } catch (const PageError& error) {
    EXPECT_EQ(std::string(error.what()).rfind(input + ": ", 0), 0u) << error.what();
    EXPECT_FALSE(FileExists(output)) << input;
    return std::string(error.what());
  }
  const VImage out = LoadOutput(output);
  EXPECT_EQ(out.spectrum(), 1) << input;
  // Fitted into the screen; truncation may leave it a pixel short.
  EXPECT_TRUE(out.width() <= settings.deviceWidth && out.height() <= settings.deviceHeight &&
              (out.width() >= settings.deviceWidth - 1 || out.height() >= settings.deviceHeight - 1))
      << input << ": " << out.width() << " x " << out.height();
  return std::nullopt;
}

TEST(HostilePages, EachConvertsOrIsRefusedByName) {
  TempFolder folder;
  for (const HostileCase& c : HostileCases()) {
    SCOPED_TRACE(c.name);
    const std::string input = folder / c.name;
    WriteBytes(input, c.make(folder));
    const std::optional<std::string> refusal = ConvertOrRefuseCleanly(input, folder / "out.png");
    if (c.outcome == Outcome::kConverts) {
      EXPECT_FALSE(refusal) << *refusal;
    } else {
      ASSERT_TRUE(refusal);
      EXPECT_NE(refusal->find(c.reason), std::string::npos) << *refusal;
    }
  }
}

TEST(HostilePages, OddLayoutsGiveTheSamePageAsAPlainFile) {
  TempFolder folder;
  PageSettings settings = DefaultSettings();
  settings.keepColorPictures = true;  // compare the decoded samples themselves
  settings.deviceWidth = 77;
  settings.deviceHeight = 103;
  const VImage palette = BuildPalette(settings.targetPixels);
  auto sample = [](int x, int y, int c) { return static_cast<unsigned char>(x * 3 + y * (c + 1)); };

  WriteBytes(folder / "interlaced.png", LibpngBytes(folder, 77, 103, PNG_COLOR_TYPE_RGB, true, sample));
  WriteBytes(folder / "plain.png", LibpngBytes(folder, 77, 103, PNG_COLOR_TYPE_RGB, false, sample));
  ConvertImage(settings, palette, folder / "interlaced.png", folder / "a.png");
  ConvertImage(settings, palette, folder / "plain.png", folder / "b.png");
  EXPECT_EQ(LoadOutput(folder / "a.png"), LoadOutput(folder / "b.png"));

  // Palette index i is the colour (i, 255 - i, i / 2).
  auto index = [](int x, int y, int) { return static_cast<unsigned char>((x + 2 * y) & 0xFF); };
  WriteBytes(folder / "palette.png", LibpngBytes(folder, 77, 103, PNG_COLOR_TYPE_PALETTE, false, index));
  ConvertImage(settings, palette, folder / "palette.png", folder / "c.png");
  VImage expected(77, 103, 1, 3);
  cimg_forXY(expected, x, y) {
    const int i = index(x, y, 0);
    expected(x, y, 0, 0) = static_cast<unsigned char>(i);
    expected(x, y, 0, 1) = static_cast<unsigned char>(255 - i);
    expected(x, y, 0, 2) = static_cast<unsigned char>(i / 2);
  }
  EXPECT_EQ(LoadOutput(folder / "c.png"), expected);
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VELLORA_MEMORY_IS_INSTRUMENTED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VELLORA_MEMORY_IS_INSTRUMENTED 1
#endif
#endif

// Forged headers just below the size limit, with nothing behind them: the
// whole conversion of each stays within a fixed memory budget. Measured in a
// child process, whose peak is its own.
TEST(HostilePages, ForgedPagesNearTheLimitStayWithinMemory) {
#ifdef VELLORA_MEMORY_IS_INSTRUMENTED
  GTEST_SKIP() << "the sanitizers' own bookkeeping would dominate the measurement";
#endif
  TempFolder folder;
  WriteBytes(folder / "gray.jpg", JpegClaiming(9000, 11000, folder));
  WriteBytes(folder / "rgb.png", [&] {
    Bytes bytes = PngClaiming(9000, 11000, folder);
    bytes[25] = 2;  // colour type RGB
    PutBigEndian(bytes, 29, crc32(0, reinterpret_cast<const Bytef*>(bytes.data() + 12), 17), 4);
    return bytes;
  }());
  for (const char* name : {"gray.jpg", "rgb.png"}) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      PageSettings settings = DefaultSettings();
      try {
        ConvertImage(settings, BuildPalette(settings.targetPixels), folder / name, folder / "out.png");
      } catch (const PageError&) {
      }
      ::_exit(0);
    }
    int status = 0;
    rusage usage{};
    ASSERT_EQ(::wait4(child, &status, 0, &usage), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << name;
    // 99 megapixels of gray, a mask and a kept copy of it, and the codecs'
    // own buffers: well under 1 GB.
    EXPECT_LT(usage.ru_maxrss, 1024L * 1024) << name << ": peak " << usage.ru_maxrss / 1024 << " MB";
  }
}

// The standard PNG and JPEG test suites, corrupt files included, through the
// whole conversion.
TEST(HostilePages, TestSuitesConvertOrAreRefused) {
  TempFolder folder;
  // A small screen: the suites' pages are tiny, and enlarging every one of
  // them to 600 x 800 would test the scaling, not the decoding.
  PageSettings settings = DefaultSettings();
  settings.deviceWidth = 60;
  settings.deviceHeight = 80;
  int converted = 0, refused = 0;
  for (const char* suite : {"pngsuite", "jpeg"}) {
    const std::string suite_folder = test_support::RequireCorpus(suite);
    if (suite_folder.empty()) return;
    for (const auto& entry : std::filesystem::directory_iterator(suite_folder)) {
      const std::string extension = entry.path().extension().string();
      if (extension != ".png" && extension != ".jpg") continue;
      SCOPED_TRACE(entry.path().string());
      const bool ok = !ConvertOrRefuseCleanly(entry.path().string(), folder / "out.png", settings);
      (ok ? converted : refused) += 1;
      // The suite's deliberately broken PNG files all start with x.
      const std::string name = entry.path().filename().string();
      if (extension == ".png") {
        EXPECT_EQ(ok, name[0] != 'x');
      }
    }
  }
  EXPECT_GT(converted, 100);
}

}  // namespace
