#include "samples/generator/lettering.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

// One glyph in the cell [x, x + size) x [y - size / 2, y + size / 2): two
// to four strokes picked from a small set, like a simplified character.
void DrawGlyph(VImage& image, XorshiftRandom& random, double x, double y, double size,
               double stroke) {
  const double top = y - size / 2;
  const double bottom = y + size / 2;
  const double right = x + size * 0.8;
  const int strokes = random.Between(2, 4);
  for (int i = 0; i < strokes; ++i) {
    switch (random.Between(0, 6)) {
      case 0: DrawThickLine(image, {x, top}, {right, top}, stroke, kInk); break;
      case 1: DrawThickLine(image, {x, y}, {right, y}, stroke, kInk); break;
      case 2: DrawThickLine(image, {x, bottom}, {right, bottom}, stroke, kInk); break;
      case 3: DrawThickLine(image, {x, top}, {x, bottom}, stroke, kInk); break;
      case 4: DrawThickLine(image, {(x + right) / 2, top}, {(x + right) / 2, bottom}, stroke, kInk); break;
      case 5: DrawThickLine(image, {right, top}, {right, bottom}, stroke, kInk); break;
      default: DrawThickLine(image, {x, bottom}, {right, top}, stroke, kInk); break;
    }
  }
}

// One line of words centred on `centerX`, at most `maxWidth` wide.
void DrawTextRow(VImage& image, XorshiftRandom& random, double centerX, double y, double maxWidth,
                 double glyphSize, double stroke) {
  const double advance = glyphSize * 1.15;
  const double width = maxWidth * random.Uniform(0.55, 1.0);
  const int glyphs = std::max(1, static_cast<int>(width / advance));
  double x = centerX - glyphs * advance / 2;
  int leftInWord = random.Between(2, 6);
  for (int i = 0; i < glyphs; ++i) {
    if (leftInWord == 0) {
      leftInWord = random.Between(2, 6);
      x += advance;
      continue;
    }
    DrawGlyph(image, random, x, y, glyphSize, stroke);
    x += advance;
    --leftInWord;
  }
}

std::vector<Point> SpikyOutline(int spikes, Point center, double radiusX, double radiusY,
                                double grow) {
  std::vector<Point> corners;
  for (int i = 0; i < spikes * 2; ++i) {
    const double angle = 2 * kPi * i / (spikes * 2);
    const double reach = (i % 2 == 0) ? 1.18 : 0.9;
    corners.push_back({center.x + std::cos(angle) * (radiusX * reach + grow),
                       center.y + std::sin(angle) * (radiusY * reach + grow)});
  }
  return corners;
}

}  // namespace

void DrawTextStrokes(VImage& image, XorshiftRandom& random, double unit, Point center,
                     double radiusX, double radiusY) {
  const double glyphSize = 9.0 * unit;
  const double stroke = std::max(1.0, 1.5 * unit);
  const double lineStep = glyphSize * 1.55;
  const int rows = std::max(1, static_cast<int>(1.3 * radiusY / lineStep));
  const double firstY = center.y - (rows - 1) * lineStep / 2;
  for (int row = 0; row < rows; ++row) {
    const double y = firstY + row * lineStep;
    const double relative = (y - center.y) / radiusY;
    if (std::fabs(relative) >= 0.8) continue;
    const double halfWidth = radiusX * std::sqrt(1 - relative * relative) * 0.75;
    DrawTextRow(image, random, center.x, y, 2 * halfWidth, glyphSize, stroke);
  }
}

void DrawSpeechBalloon(VImage& image, XorshiftRandom& random, double unit, Point center,
                       double radiusX, double radiusY, Point tailTip) {
  const double outline = std::max(1.0, 2.0 * unit);
  if (random.Chance(0.25)) {
    const int spikes = random.Between(14, 22);
    DrawFilledPolygon(image, SpikyOutline(spikes, center, radiusX, radiusY, outline * 1.5), kInk);
    DrawFilledPolygon(image, SpikyOutline(spikes, center, radiusX, radiusY, 0.0), kPaper);
    DrawTextStrokes(image, random, unit, center, radiusX * 0.85, radiusY * 0.85);
    return;
  }
  const double angle = std::atan2(tailTip.y - center.y, tailTip.x - center.x);
  const Point base{center.x + std::cos(angle) * radiusX * 0.7, center.y + std::sin(angle) * radiusY * 0.7};
  const Point across{-std::sin(angle), std::cos(angle)};
  const double halfBase = std::min(radiusX, radiusY) * 0.22;
  const double tipX = tailTip.x - base.x;
  const double tipY = tailTip.y - base.y;
  const double tailLength = std::hypot(tipX, tipY);
  DrawFilledPolygon(image,
                    {{base.x + across.x * (halfBase + outline), base.y + across.y * (halfBase + outline)},
                     {base.x - across.x * (halfBase + outline), base.y - across.y * (halfBase + outline)},
                     tailTip},
                    kInk);
  DrawOutlinedEllipse(image, center, radiusX, radiusY, outline, kPaper, kInk);
  const double shorten = tailLength > 0 ? (tailLength - 2.5 * outline) / tailLength : 0.0;
  DrawFilledPolygon(image,
                    {{base.x + across.x * halfBase, base.y + across.y * halfBase},
                     {base.x - across.x * halfBase, base.y - across.y * halfBase},
                     {base.x + tipX * shorten, base.y + tipY * shorten}},
                    kPaper);
  DrawTextStrokes(image, random, unit, center, radiusX, radiusY);
}

void DrawCaptionBox(VImage& image, XorshiftRandom& random, double unit, const Rect& box) {
  image.draw_rectangle(box.x, box.y, box.Right() - 1, box.Bottom() - 1, kPaper.rgb);
  DrawFrame(image, box, std::max(1, static_cast<int>(std::lround(1.5 * unit))), kInk);
  const double glyphSize = 9.0 * unit;
  const double stroke = std::max(1.0, 1.5 * unit);
  const double lineStep = glyphSize * 1.55;
  const int rows = std::max(1, static_cast<int>((box.height - 2 * glyphSize) / lineStep) + 1);
  for (int row = 0; row < rows; ++row) {
    const double y = box.y + glyphSize * 1.2 + row * lineStep;
    if (y + glyphSize / 2 > box.Bottom() - 4 * unit) break;
    DrawTextRow(image, random, box.x + box.width / 2.0, y, box.width - 3 * glyphSize, glyphSize, stroke);
  }
}

void DrawSoundEffect(VImage& image, double unit, Point topLeft, const std::string& text,
                     double letterHeight) {
  const unsigned int fontHeight = static_cast<unsigned int>(std::max(13.0, letterHeight));
  const int x = static_cast<int>(std::lround(topLeft.x));
  const int y = static_cast<int>(std::lround(topLeft.y));
  const int halo = std::max(2, static_cast<int>(std::lround(3 * unit)));
  for (int dy = -halo; dy <= halo; dy += halo) {
    for (int dx = -halo; dx <= halo; dx += halo) {
      image.draw_text(x + dx, y + dy, "%s", kPaper.rgb, 0, 1.0f, fontHeight, text.c_str());
    }
  }
  image.draw_text(x, y, "%s", kInk.rgb, 0, 1.0f, fontHeight, text.c_str());
}
