#ifndef VELLORA_ENGINE_PAGE_SETTINGS_H
#define VELLORA_ENGINE_PAGE_SETTINGS_H

#include <vector>

#include "engine/page_choices.h"

// Every choice that decides how one page is converted: all the engine reads.
// The choices about books and the run (format, threads, crushing...) stand
// beside these in the user's record, settings/conversion_settings.h.
struct PageSettings {
  bool keepOriginalColors = false;
  bool keepColorPictures = false;
  std::vector<int> targetPixels = {0,   17,  34,  51,  68,  85,  102, 119,
                                   136, 153, 170, 187, 204, 221, 238, 255};
  bool dither = true;
  bool rotateLandscapeImages = true;
  int imageInterpolation = 6;
  int tightness = 0;
  int detectionTolerance = 0;
  int pixelThreshold = 80;
  bool landscapeOutput = false;
  int deviceHeight = 800;
  int deviceWidth = 600;
  // An integer, not a flag: the settings file writes it as 0 or 1.
  int removeBlanks = 1;

  // Later additions. Each default gives the behaviour the fields above
  // always had, and the settings file holds them only when changed.
  int pngBitDepth = 8;                 // 4 writes pages of at most 16 levels as 4-bit PNG
  SpreadHandling spreads = SpreadHandling::kRotate;  // what a landscape page becomes
  bool rightToLeft = false;            // split spreads give the right half first
  LevelsMode levels = LevelsMode::kOff;  // auto: each page's paper to white, its ink to black
  double gamma = 1.0;                  // on the gray before quantizing; above 1 lightens
  TrimMode trim = TrimMode::kExact;    // tolerant: blank removal sees through specks and marks
};

#endif
