#include "engine/image_formats.h"

#include <gtest/gtest.h>

namespace {

TEST(ImageFormats, TellsDecodableNamesFromOtherImagesAndOtherFiles) {
  const struct {
    const char* name;
    bool supported;
    bool looks_like_image;
  } cases[] = {
      {"001.png", true, true},        {"001.JPG", true, true},         {"a.jpeg", true, true},
      {"a.JPE", true, true},          {"a.jfif", true, true},          {"a.webp", true, true},
      {"a.Gif", true, true},          {"a.bmp", true, true},           {"a.tif", true, true},
      {"a.TIFF", true, true},         {"Vol 1/cover.png", true, true}, {"a.heic", false, true},
      {"a.HEIF", false, true},        {"a.avif", false, true},         {"a.jxl", false, true},
      {"a.psd", false, true},         {"a.ico", false, true},          {"a.svg", false, true},
      {"a.pcx", false, true},         {"a.tga", false, true},          {"a.jp2", false, true},
      {"notes.txt", false, false},    {"info.nfo", false, false},      {"book.cbz", false, false},
      {"Thumbs.db", false, false},    {"png", false, false},           {"a.png.txt", false, false},
      {"dir.png/readme", false, false}, {"a.", false, false},          {"a.pngx", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsSupportedImageName(c.name), c.supported) << c.name;
    EXPECT_EQ(LooksLikeImageName(c.name), c.looks_like_image) << c.name;
  }
}

}  // namespace
