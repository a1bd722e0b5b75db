#ifndef VELLORA_ENGINE_DECODED_PAGE_H
#define VELLORA_ENGINE_DECODED_PAGE_H

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "engine/cimg_config.h"

// A decoded page and what its decoder said about damage it recovered from
// (a JPEG that ends early, a bad checksum on a comment chunk...), in the
// decoder's own words. The samples are the same with or without warnings.
struct DecodedPage {
  VImage image;
  std::vector<std::string> warnings;
};

// A damaged file can make a decoder repeat itself once per block; a reader
// of the report needs each kind of complaint once, and not thousands.
constexpr std::size_t kMaxDecodeWarnings = 16;

inline void AddDecodeWarning(std::vector<std::string>& warnings, std::string text) {
  if (warnings.size() >= kMaxDecodeWarnings) return;
  if (std::find(warnings.begin(), warnings.end(), text) != warnings.end()) return;
  warnings.push_back(std::move(text));
}

#endif
