#include "samples/generator/scanner_look.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

Colour PaperColour(XorshiftRandom& random, bool colour) {
  if (colour) {
    // Aged, slightly yellow paper, as on the colour comics this imitates.
    return Colour{{static_cast<unsigned char>(random.Between(246, 252)),
                   static_cast<unsigned char>(random.Between(238, 244)),
                   static_cast<unsigned char>(random.Between(214, 226))}};
  }
  return Gray(static_cast<unsigned char>(random.Between(244, 253)));
}

unsigned char ClampSample(int value) { return static_cast<unsigned char>(std::clamp(value, 0, 255)); }

void MapLevels(VImage& image, const ScanLook& look) {
  const int channels = std::min(3, image.spectrum());
  for (int c = 0; c < channels; ++c) {
    const double ink = look.inkLevel;
    const double scale = (look.paper.rgb[c] - ink) / 255.0;
    cimg_forXY(image, x, y) {
      unsigned char& sample = image(x, y, 0, c);
      sample = ClampSample(static_cast<int>(std::lround(ink + sample * scale)));
    }
  }
}

// The scanner's optics soften every edge. A binomial kernel of exact binary
// fractions keeps every sum exact, so every machine writes the same bytes
// (a float Gaussian would not) and repeating tone patterns stay repeating,
// which PNG compresses well.
void Soften(VImage& image, int passes) {
  cimg_library::CImg<float> kernel(3, 3, 1, 1, 1, 2, 1, 2, 4, 2, 1, 2, 1);
  kernel /= 16;
  for (int pass = 0; pass < passes; ++pass) image.convolve(kernel, 1, false);
}

void AddNoise(VImage& image, XorshiftRandom& random, const ScanLook& look) {
  if (look.noiseFraction <= 0 || look.noiseAmplitude <= 0) return;
  cimg_forXYC(image, x, y, c) {
    if (!random.Chance(look.noiseFraction)) continue;
    unsigned char& sample = image(x, y, 0, c);
    sample = ClampSample(sample + random.Between(-look.noiseAmplitude, look.noiseAmplitude));
  }
}

void AddDust(VImage& image, XorshiftRandom& random, double unit, int specks) {
  const Colour dark = Gray(static_cast<unsigned char>(random.Between(30, 90)));
  for (int i = 0; i < specks; ++i) {
    const int x = random.Between(0, image.width() - 1);
    const int y = random.Between(0, image.height() - 1);
    image.draw_circle(x, y, random.Chance(0.7) ? 0 : static_cast<int>(std::max(1.0, unit)), dark.rgb);
  }
  if (random.Chance(0.5)) {
    // A hair on the glass: a thin wandering line.
    double x = random.Uniform(0, image.width());
    double y = random.Uniform(0, image.height());
    double heading = random.Uniform(0, 6.283);
    for (int step = 0; step < 40; ++step) {
      heading += random.Uniform(-0.25, 0.25);
      const double nx = x + std::cos(heading) * 2 * unit;
      const double ny = y + std::sin(heading) * 2 * unit;
      image.draw_line(static_cast<int>(x), static_cast<int>(y), static_cast<int>(nx), static_cast<int>(ny), dark.rgb);
      x = nx;
      y = ny;
    }
  }
}

// Offsets of an uneven edge: a slow random walk, one value per position.
std::vector<double> WanderingEdge(XorshiftRandom& random, int length, double reach) {
  std::vector<double> offsets(length);
  double value = 0;
  double drift = 0;
  for (double& offset : offsets) {
    drift = std::clamp(drift + random.Uniform(-0.004, 0.004), -0.03, 0.03);
    value = std::clamp(value + drift, 0.0, reach);
    if (value == 0.0 || value == reach) drift = -drift;
    offset = value;
  }
  return offsets;
}

}  // namespace

ScanLook LightScanLook(XorshiftRandom& random, bool colour) {
  ScanLook look;
  look.softenPasses = 1;
  look.paper = PaperColour(random, colour);
  look.inkLevel = static_cast<unsigned char>(random.Between(12, 30));
  look.noiseFraction = 0.003;
  look.noiseAmplitude = 4;
  look.dustSpecks = random.Between(6, 20);
  return look;
}

ScanLook FullScanLook(XorshiftRandom& random, bool colour) {
  ScanLook look = LightScanLook(random, colour);
  look.noiseFraction = 1.0;
  look.noiseAmplitude = random.Between(2, 4);
  look.dustSpecks = random.Between(20, 60);
  return look;
}

void ApplyScannerLook(VImage& image, XorshiftRandom& random, double unit, const ScanLook& look) {
  Soften(image, look.softenPasses * std::max(1, static_cast<int>(std::lround(unit))));
  MapLevels(image, look);
  AddNoise(image, random, look);
  AddDust(image, random, unit, look.dustSpecks);
}

VImage PlaceOnScannerBed(const VImage& page, int bedWidth, int bedHeight, XorshiftRandom& random,
                         double unit) {
  const int bedLevel = random.Between(18, 40);
  VImage bed(bedWidth, bedHeight, 1, 1, static_cast<unsigned char>(bedLevel));
  const int offsetX = bedWidth - page.width();
  bed.draw_image(offsetX, 0, page);

  const double reach = 5 * unit;
  const double shadow = 18 * unit;
  const std::vector<double> leftEdge = WanderingEdge(random, bedHeight, reach);
  const std::vector<double> bottomEdge = WanderingEdge(random, bedWidth, reach);
  const int pageBottom = page.height();
  cimg_forXY(bed, x, y) {
    const double fromLeft = x - (offsetX + leftEdge[y]);
    const double fromBottom = (pageBottom - bottomEdge[x]) - y;
    const double distance = std::min(fromLeft, fromBottom);
    if (distance < 0) {
      bed(x, y) = ClampSample(bedLevel + random.Between(-5, 5));
    } else if (distance < shadow) {
      // The page lifts off the glass near its edge and falls into shadow.
      const double keep = 0.45 + 0.55 * std::sqrt(distance / shadow);
      bed(x, y) = ClampSample(static_cast<int>(std::lround(bed(x, y) * keep)));
    }
  }
  return bed;
}
