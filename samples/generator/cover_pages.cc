#include "samples/generator/cover_pages.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "samples/generator/drawing_basics.h"
#include "samples/generator/figures.h"
#include "samples/generator/lettering.h"
#include "samples/generator/screentone.h"

namespace {

Colour Mix(const Colour& a, const Colour& b, double t) {
  Colour mixed{};
  for (int c = 0; c < 3; ++c) {
    mixed.rgb[c] = static_cast<unsigned char>(std::lround(a.rgb[c] + (b.rgb[c] - a.rgb[c]) * t));
  }
  return mixed;
}

void FillRowsGradient(VImage& image, int y0, int y1, const Colour& top, const Colour& bottom) {
  for (int y = y0; y < y1; ++y) {
    const Colour row = Mix(top, bottom, static_cast<double>(y - y0) / std::max(1, y1 - y0 - 1));
    image.draw_rectangle(0, y, image.width() - 1, y, row.rgb);
  }
}

// CImg sizes an empty image to the text drawn on it: the cheapest way to
// measure a line before centring it.
int TextWidth(const char* text, unsigned int fontHeight) {
  VImage probe;
  probe.draw_text(0, 0, "%s", kInk.rgb, 0, 1.0f, fontHeight, text);
  return probe.width();
}

void DrawCentredTitle(VImage& image, const char* text, int centerY, unsigned int fontHeight, const Colour& fill,
                      const Colour& halo, int haloWidth) {
  const int x = (image.width() - TextWidth(text, fontHeight)) / 2;
  const int y = centerY - static_cast<int>(fontHeight) / 2;
  if (haloWidth > 0) {
    for (int dy = -haloWidth; dy <= haloWidth; dy += haloWidth) {
      for (int dx = -haloWidth; dx <= haloWidth; dx += haloWidth) {
        image.draw_text(x + dx, y + dy, "%s", halo.rgb, 0, 1.0f, fontHeight, text);
      }
    }
  }
  image.draw_text(x, y, "%s", fill.rgb, 0, 1.0f, fontHeight, text);
}

}  // namespace

VImage ComposeColourCover(int width, int height, XorshiftRandom& random, const char* subtitle) {
  const double unit = width / 800.0;
  VImage cover(width, height, 1, 3, 0);
  const int horizon = static_cast<int>(height * random.Uniform(0.62, 0.7));
  FillRowsGradient(cover, 0, horizon, Colour{{30, 52, 140}}, Colour{{240, 136, 72}});
  FillRowsGradient(cover, horizon, height, Colour{{92, 48, 104}}, Colour{{38, 22, 58}});

  const Colour sun{{255, 214, 112}};
  cover.draw_circle(static_cast<int>(width * 0.72), static_cast<int>(horizon - height * 0.08),
                    static_cast<int>(width * 0.12), sun.rgb);

  // City silhouette on the horizon.
  std::vector<Point> skyline{{0, static_cast<double>(horizon)}};
  double x = 0;
  while (x < width) {
    const double top = horizon - height * random.Uniform(0.04, 0.16);
    skyline.push_back({x, top});
    x += width * random.Uniform(0.05, 0.12);
    skyline.push_back({x, top});
  }
  skyline.push_back({static_cast<double>(width), static_cast<double>(horizon)});
  DrawFilledPolygon(cover, skyline, Colour{{70, 34, 88}});

  // Pink halftone glow in the lower left, as printed covers do with a
  // second colour screen.
  Screen screen;
  screen.period = 7.0 * unit;
  screen.angleDegrees = 15;
  ToneRamp glow;
  glow.startCoverage = 0.55;
  glow.endCoverage = 0.0;
  glow.from = {0, static_cast<double>(height)};
  glow.to = {width * 0.6, height * 0.55};
  ApplyScreentone(cover, Rect{0, 0, width, height}, screen, glow, Colour{{240, 96, 150}});

  FigureStyle style;
  style.ink = Colour{{24, 16, 40}};
  style.skin = Colour{{252, 218, 188}};
  style.hair = Colour{{44, 36, 128}};
  style.cloth = Colour{{196, 38, 52}};
  style.toneCloth = true;
  DrawCharacter(cover, random, unit, {width * random.Uniform(0.38, 0.5), height * 0.52}, width * 0.17, style);

  // Title band and lettering.
  const int band = static_cast<int>(height * 0.19);
  const Colour bandColour{{204, 30, 46}};
  cover.draw_rectangle(0, 0, width - 1, band, bandColour.rgb);
  cover.draw_rectangle(0, band, width - 1, band + static_cast<int>(6 * unit), Colour{{250, 226, 60}}.rgb);
  const unsigned int titleHeight = static_cast<unsigned int>(std::lround(band * 0.55));
  DrawCentredTitle(cover, "VELLORA", band * 45 / 100, titleHeight, Colour{{250, 226, 60}}, Colour{{60, 10, 20}},
                   std::max(2, static_cast<int>(std::lround(4 * unit))));
  DrawCentredTitle(cover, subtitle, band * 85 / 100, static_cast<unsigned int>(std::lround(band * 0.18)),
                   Colour{{255, 240, 230}}, bandColour, 0);
  DrawCentredTitle(cover, "sample pages", height - static_cast<int>(40 * unit),
                   static_cast<unsigned int>(std::lround(24 * unit)), Colour{{250, 226, 60}}, Colour{{38, 22, 58}}, 0);
  return cover;
}

VImage ComposeTitlePage(int width, int height, XorshiftRandom& random) {
  const double unit = width / 800.0;
  VImage page(width, height, 1, 1, 255);
  DrawCentredTitle(page, "VELLORA", static_cast<int>(height * 0.16), static_cast<unsigned int>(std::lround(110 * unit)),
                   kInk, kPaper, 0);
  DrawTextStrokes(page, random, unit, {width / 2.0, height * 0.25}, width * 0.3, 18 * unit);

  const int side = static_cast<int>(width * 0.5);
  VImage portrait(side, side, 1, 1, 255);
  Screen screen;
  screen.period = 5 * unit;
  ToneRamp ramp;
  ramp.startCoverage = 0.45;
  ramp.endCoverage = 0.05;
  ramp.from = {0, 0};
  ramp.to = {0, static_cast<double>(side)};
  ApplyScreentone(portrait, Rect{0, 0, side, side}, screen, ramp, kInk);
  DrawCharacter(portrait, random, unit, {side * 0.5, side * 0.45}, side * 0.24, FigureStyle{});
  const int left = (width - side) / 2;
  const int top = static_cast<int>(height * 0.33);
  page.draw_image(left, top, portrait);
  DrawFrame(page, Rect{left, top, side, side}, std::max(1, static_cast<int>(std::lround(3 * unit))), kInk);

  for (int line = 0; line < 4; ++line) {
    DrawTextStrokes(page, random, unit, {width / 2.0, height * (0.8 + 0.035 * line)}, width * 0.28, 10 * unit);
  }
  return page;
}
