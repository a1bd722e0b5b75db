#ifndef VELLORA_SAMPLES_GENERATOR_SCANNER_LOOK_H
#define VELLORA_SAMPLES_GENERATOR_SCANNER_LOOK_H

#include "engine/cimg_config.h"
#include "samples/generator/drawing_basics.h"
#include "samples/generator/xorshift_random.h"

// What a flatbed scanner does to a printed page: soft edges, paper that is
// not quite white, ink that is not quite black, sensor noise and dust.

struct ScanLook {
  int softenPasses = 1;  // per 800 pixels of page width
  Colour paper = Gray(250);
  unsigned char inkLevel = 18;
  double noiseFraction = 0.1;  // share of the pixels that get sensor noise
  int noiseAmplitude = 3;      // noise is uniform in [-amplitude, amplitude]
  int dustSpecks = 12;
};

// For the pages committed to the repository: sensor noise on a few pixels
// only, since noise is what PNG compresses worst; dust and soft edges still
// make the pages look scanned.
ScanLook LightScanLook(XorshiftRandom& random, bool colour);

// For benchmark pages: noise on every pixel, as a real scan has, which also
// gives files of realistic size.
ScanLook FullScanLook(XorshiftRandom& random, bool colour);

void ApplyScannerLook(VImage& image, XorshiftRandom& random, double unit, const ScanLook& look);

// Lays a one-channel page on a dark scanner bed of the given size, pushed
// into the top-right corner so that a dark band shows along the left and
// the bottom edge, with the page's edge slightly uneven and shadowed as
// when a book is pressed on the glass.
VImage PlaceOnScannerBed(const VImage& page, int bedWidth, int bedHeight, XorshiftRandom& random,
                         double unit);

#endif
