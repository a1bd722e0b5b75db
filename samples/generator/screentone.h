#ifndef VELLORA_SAMPLES_GENERATOR_SCREENTONE_H
#define VELLORA_SAMPLES_GENERATOR_SCREENTONE_H

#include "engine/cimg_config.h"
#include "samples/generator/drawing_basics.h"

// Printed manga gets its grays from screentone: a regular pattern of dots
// or lines whose size sets the gray. These are the patterns that the
// converter's downscaling and dithering have the hardest time with, so the
// sample pages use them generously.

enum class ScreenPattern { kDots, kLines };

struct Screen {
  ScreenPattern pattern = ScreenPattern::kDots;
  double period = 6.0;         // pixels from one dot (or line) to the next
  double angleDegrees = 45.0;  // printed dot screens are usually turned 45 degrees
};

// How much of the paper the ink covers, 0 (none) to 1 (all), changing
// linearly from `from` to `to`; outside that stretch it keeps the end value.
struct ToneRamp {
  double startCoverage = 0.3;
  double endCoverage = 0.3;
  Point from;
  Point to;
};

// Lays the screen over `area` of the image (coordinates in the image). When
// `mask` is given it has the size of `area`, and only its non-zero pixels
// are toned. Ink is blended over what is already drawn, with soft dot edges
// as a scanner would see them.
void ApplyScreentone(VImage& image, const Rect& area, const Screen& screen, const ToneRamp& ramp,
                     const Colour& ink, const VImage* mask = nullptr);

// A constant tone over the whole area.
ToneRamp FlatTone(double coverage);

#endif
