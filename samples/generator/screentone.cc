#include "samples/generator/screentone.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

double Clamp01(double value) { return std::min(1.0, std::max(0.0, value)); }

double CoverageAt(const ToneRamp& ramp, double x, double y) {
  const double dx = ramp.to.x - ramp.from.x;
  const double dy = ramp.to.y - ramp.from.y;
  const double length2 = dx * dx + dy * dy;
  const double along = length2 > 0 ? Clamp01(((x - ramp.from.x) * dx + (y - ramp.from.y) * dy) / length2) : 0.0;
  return ramp.startCoverage + (ramp.endCoverage - ramp.startCoverage) * along;
}

// Fraction of the pixel at screen coordinates (u, v), measured in periods,
// that the ink covers.
double DotInk(double u, double v, double coverage, double period) {
  const double fu = u - std::floor(u) - 0.5;
  const double fv = v - std::floor(v) - 0.5;
  if (coverage <= 0.5) {
    // Black dots centred in each cell.
    const double radius = period * std::sqrt(coverage / kPi);
    const double distance = std::hypot(fu, fv) * period;
    return Clamp01(radius - distance + 0.5);
  }
  // Past half coverage the dots merge: draw white holes at the cell corners.
  const double radius = period * std::sqrt((1.0 - coverage) / kPi);
  const double distance = std::hypot(0.5 - std::fabs(fu), 0.5 - std::fabs(fv)) * period;
  return 1.0 - Clamp01(radius - distance + 0.5);
}

double LineInk(double v, double coverage, double period) {
  const double fv = v - std::floor(v) - 0.5;
  const double halfWidth = coverage * period / 2;
  return Clamp01(halfWidth - std::fabs(fv) * period + 0.5);
}

// A screen at 0, 45 or 90 degrees whose pattern repeats after a whole
// number of pixels, as a tone sheet does on a scan at the printer's
// resolution; it also lets PNG find the repeats and keeps files small.
Screen AlignToPixels(Screen screen) {
  const double angle = std::fmod(std::fabs(screen.angleDegrees), 90.0);
  const double step = angle == 45.0 ? std::sqrt(2.0) : (angle == 0.0 ? 1.0 : 0.0);
  if (step > 0) {
    const double pixels = std::max(2.0, std::round(screen.period * step));
    screen.period = pixels / step;
  }
  return screen;
}

}  // namespace

ToneRamp FlatTone(double coverage) {
  ToneRamp ramp;
  ramp.startCoverage = coverage;
  ramp.endCoverage = coverage;
  return ramp;
}

void ApplyScreentone(VImage& image, const Rect& area, const Screen& requested, const ToneRamp& ramp,
                     const Colour& ink, const VImage* mask) {
  const Screen screen = AlignToPixels(requested);
  const double angle = screen.angleDegrees * kPi / 180.0;
  const double cosA = std::cos(angle);
  const double sinA = std::sin(angle);
  const int x0 = std::max(0, area.x);
  const int y0 = std::max(0, area.y);
  const int x1 = std::min(image.width(), area.Right());
  const int y1 = std::min(image.height(), area.Bottom());
  const int channels = std::min(3, image.spectrum());
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      if (mask && !(*mask)(x - area.x, y - area.y)) continue;
      const double u = (x * cosA + y * sinA) / screen.period;
      const double v = (-x * sinA + y * cosA) / screen.period;
      // Each dot has one size, set by the tone at its centre, as on a
      // printed screen; the tone steps in 1/40ths like a sheet of tones.
      const double cu = std::floor(u) + 0.5;
      const double cv = std::floor(v) + 0.5;
      const double centerX = (cu * cosA - cv * sinA) * screen.period;
      const double centerY = (cu * sinA + cv * cosA) * screen.period;
      const double coverage = std::round(Clamp01(CoverageAt(ramp, centerX, centerY)) * 40) / 40;
      if (coverage < 0.02) continue;
      const double amount = screen.pattern == ScreenPattern::kDots
                                ? DotInk(u, v, coverage, screen.period)
                                : LineInk(v, coverage, screen.period);
      if (amount <= 0) continue;
      for (int c = 0; c < channels; ++c) {
        unsigned char& sample = image(x, y, 0, c);
        const double blended = sample * (1.0 - amount) + ink.rgb[c] * amount;
        sample = static_cast<unsigned char>(std::lround(blended));
      }
    }
  }
}
