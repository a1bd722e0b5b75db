#ifndef VELLORA_FUZZ_CONVERT_PAGE_BYTES_H
#define VELLORA_FUZZ_CONVERT_PAGE_BYTES_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/convert_image.h"
#include "engine/page_error.h"
#include "tests/support/page_files.h"

// One fuzz input for the page converter, shared by the fuzzer and the test
// that replays the inputs it found. The first byte chooses the source file's
// name and the settings; the rest is the file:
//   bits 0-1  extension: .png, .jpg, .jpeg or none
//   bit 2     keepOriginalColors     bit 3  keepColorPictures
//   bit 4     dither off             bit 5  blank removal off
//   bit 6     landscapeOutput        bit 7  a 4-level table and tightness 2
// The screen is a small 45 x 60: most pages are then reduced, which is what
// real pages are, and each input runs quickly enough for the fuzzer to try
// many. Returns true when the page was converted, false when it was refused
// with a PageError; anything else escapes (and is a bug).
inline bool ConvertPageBytes(const std::uint8_t* data, std::size_t size, const std::string& folder) {
  if (size == 0) return false;
  const std::uint8_t choice = data[0];
  static const char* const kExtensions[] = {".png", ".jpg", ".jpeg", ""};
  const std::string input = folder + "/page" + kExtensions[choice & 3];
  const std::string output = folder + "/out.png";
  std::FILE* file = std::fopen(input.c_str(), "wb");
  if (!file) return false;
  std::fwrite(data + 1, 1, size - 1, file);
  std::fclose(file);

  PageSettings settings;
  settings.deviceWidth = 45;
  settings.deviceHeight = 60;
  settings.keepOriginalColors = choice & 4;
  settings.keepColorPictures = choice & 8;
  settings.dither = !(choice & 16);
  settings.removeBlanks = (choice & 32) ? 0 : 1;
  settings.landscapeOutput = choice & 64;
  if (choice & 128) {
    settings.targetPixels = {0, 85, 170, 255};
    settings.tightness = 2;
  }
  bool converted = true;
  try {
    ConvertImage(settings, BuildPalette(settings.targetPixels), input, output);
  } catch (const PageError&) {
    converted = false;
  }
  std::remove(input.c_str());
  std::remove(output.c_str());
  return converted;
}

#endif
