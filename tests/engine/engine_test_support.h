#ifndef VELLORA_TESTS_ENGINE_TEST_SUPPORT_H
#define VELLORA_TESTS_ENGINE_TEST_SUPPORT_H

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/cimg_config.h"
#include "engine/page_settings.h"
#include "tests/support/temp_folder.h"


inline PageSettings DefaultSettings() {
  PageSettings settings;
  return settings;
}

// A page of uniform value; with value 0 every line holds ink, so blank
// removal keeps it whole.
inline VImage UniformPage(int width, int height, int channels, unsigned char value) {
  return VImage(width, height, 1, channels, value);
}

// Deterministic pseudo-random samples, different for each seed.
inline VImage NoisePage(int width, int height, int channels, unsigned seed) {
  VImage page(width, height, 1, channels);
  unsigned state = seed * 2654435761u + 1;
  for (unsigned char& sample : page) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    sample = static_cast<unsigned char>(state >> 24);
  }
  return page;
}

inline VImage LoadOutput(const std::string& path) {
  VImage page;
  page.load_png(path.c_str());
  return page;
}

inline bool FileExists(const std::string& path) { return std::filesystem::exists(path); }

#endif
