#include "samples/generator/figures.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "samples/generator/screentone.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

VImage PolygonMask(const VImage& image, const std::vector<Point>& corners) {
  VImage mask(image.width(), image.height(), 1, 1, 0);
  const Colour on = Gray(255);
  DrawFilledPolygon(mask, corners, on);
  return mask;
}

Rect WholeImage(const VImage& image) { return Rect{0, 0, image.width(), image.height()}; }

void DrawBody(VImage& image, XorshiftRandom& random, double unit, Point head, double r,
              const FigureStyle& style, double outline) {
  const double bottom = image.height() + 10.0 * unit;
  const double shoulder = r * random.Uniform(1.5, 1.9);
  const std::vector<Point> body{{head.x - 0.45 * r, head.y + 0.9 * r},
                                {head.x - shoulder, head.y + 1.55 * r},
                                {head.x - shoulder * 1.2, bottom},
                                {head.x + shoulder * 1.2, bottom},
                                {head.x + shoulder, head.y + 1.55 * r},
                                {head.x + 0.45 * r, head.y + 0.9 * r}};
  DrawFilledPolygon(image, body, style.cloth);
  if (style.toneCloth) {
    const VImage mask = PolygonMask(image, body);
    Screen screen;
    screen.period = random.Uniform(4.0, 6.0) * unit;
    ToneRamp ramp;
    ramp.startCoverage = random.Uniform(0.15, 0.3);
    ramp.endCoverage = random.Uniform(0.4, 0.6);
    ramp.from = {head.x, head.y + r};
    ramp.to = {head.x + shoulder, bottom};
    ApplyScreentone(image, WholeImage(image), screen, ramp, style.ink, &mask);
  }
  for (std::size_t i = 0; i + 1 < body.size(); ++i) {
    DrawThickLine(image, body[i], body[i + 1], outline, style.ink);
  }
  // Collar.
  DrawThickLine(image, {head.x - 0.45 * r, head.y + 0.95 * r}, {head.x, head.y + 1.6 * r}, outline, style.ink);
  DrawThickLine(image, {head.x + 0.45 * r, head.y + 0.95 * r}, {head.x, head.y + 1.6 * r}, outline, style.ink);
  // Neck, drawn over the body's top edge and under the chin.
  DrawOutlinedPolygon(image,
                      {{head.x - 0.28 * r, head.y + 0.5 * r},
                       {head.x - 0.3 * r, head.y + 1.15 * r},
                       {head.x, head.y + 1.45 * r},
                       {head.x + 0.3 * r, head.y + 1.15 * r},
                       {head.x + 0.28 * r, head.y + 0.5 * r}},
                      style.skin, style.ink, outline * 0.8);
}

void FillHair(VImage& image, XorshiftRandom& random, double unit, const std::vector<Point>& shape,
              const FigureStyle& style) {
  if (!style.toneHair) {
    DrawFilledPolygon(image, shape, style.hair);
    return;
  }
  DrawFilledPolygon(image, shape, style.skin);
  const VImage mask = PolygonMask(image, shape);
  Screen screen;
  screen.period = 4.5 * unit;
  screen.angleDegrees = random.Uniform(30, 60);
  ApplyScreentone(image, WholeImage(image), screen, FlatTone(random.Uniform(0.3, 0.45)), style.ink, &mask);
}

// Back hair: a polygon round the top of the head, cut short, falling to
// the shoulders, or in spikes.
void DrawBackHair(VImage& image, XorshiftRandom& random, double unit, Point head, double r,
                  const FigureStyle& style, double outline) {
  const int hairStyle = random.Between(0, 2);
  std::vector<Point> backHair;
  const int steps = hairStyle == 2 ? 18 : 16;
  for (int i = 0; i <= steps; ++i) {
    const double angle = kPi + kPi * i / steps;
    const double reach = (hairStyle == 2 && i % 2 == 1) ? random.Uniform(1.35, 1.55) : 1.1;
    backHair.push_back({head.x + std::cos(angle) * reach * r, head.y - 0.1 * r + std::sin(angle) * reach * 0.95 * r});
  }
  const double hairEnd = hairStyle == 1 ? random.Uniform(1.4, 1.8) : random.Uniform(0.2, 0.8);
  backHair.push_back({head.x + 1.1 * r, head.y + hairEnd * r});
  backHair.push_back({head.x - 1.1 * r, head.y + hairEnd * r});
  FillHair(image, random, unit, backHair, style);
  for (std::size_t i = 0; i < backHair.size(); ++i) {
    DrawThickLine(image, backHair[i], backHair[(i + 1) % backHair.size()], outline, style.ink);
  }
}

// Fringe with a jagged lower edge, and a highlight band across solid hair.
void DrawFringe(VImage& image, XorshiftRandom& random, double unit, Point head, double r,
                const FigureStyle& style, double outline) {
  std::vector<Point> fringe{{head.x - 0.95 * r, head.y - 0.05 * r}, {head.x - 0.9 * r, head.y - 0.75 * r},
                            {head.x, head.y - 1.12 * r}, {head.x + 0.9 * r, head.y - 0.75 * r},
                            {head.x + 0.95 * r, head.y - 0.05 * r}};
  const int locks = random.Between(4, 7);
  for (int k = locks * 2; k >= 0; --k) {
    const double x = head.x - 0.95 * r + 1.9 * r * k / (locks * 2);
    const double y = (k % 2 == 1) ? head.y - random.Uniform(0.1, 0.3) * r : head.y - random.Uniform(0.5, 0.65) * r;
    fringe.push_back({x, y});
  }
  FillHair(image, random, unit, fringe, style);
  for (std::size_t i = 4; i + 1 < fringe.size(); ++i) {
    DrawThickLine(image, fringe[i], fringe[i + 1], outline * 0.8, style.ink);
  }
  // A highlight band across solid hair.
  if (!style.toneHair) {
    for (int i = 0; i < 5; ++i) {
      const double x = head.x - 0.5 * r + 0.22 * r * i;
      DrawThickLine(image, {x, head.y - 0.85 * r}, {x + 0.08 * r, head.y - 0.7 * r}, outline * 0.9, style.skin);
    }
  }
}

// Eyes, brows, nose, mouth.
void DrawFeatures(VImage& image, XorshiftRandom& random, Point head, double r, const FigureStyle& style,
                  double outline) {
  const double eyeY = head.y + 0.15 * r;
  const double eye = random.Uniform(0.8, 1.25);
  const double browTilt = random.Uniform(-0.1, 0.12) * r;
  for (int side = -1; side <= 1; side += 2) {
    const double eyeX = head.x + side * 0.36 * r;
    DrawOutlinedEllipse(image, {eyeX, eyeY}, 0.16 * r * eye, 0.21 * r * eye, outline * 0.8, kPaper, style.ink);
    image.draw_ellipse(static_cast<int>(std::lround(eyeX)), static_cast<int>(std::lround(eyeY + 0.03 * r * eye)),
                       static_cast<float>(0.1 * r * eye), static_cast<float>(0.16 * r * eye), 0.0f, style.ink.rgb);
    image.draw_circle(static_cast<int>(std::lround(eyeX - 0.04 * r * eye)),
                      static_cast<int>(std::lround(eyeY - 0.04 * r * eye)),
                      static_cast<int>(std::max(1.0, 0.045 * r * eye)), kPaper.rgb);
    DrawThickLine(image, {eyeX - side * 0.12 * r, eyeY - 0.34 * r},
                  {eyeX + side * 0.16 * r, eyeY - 0.34 * r - browTilt}, outline * 1.2, style.ink);
    if (random.Chance(0.4)) {
      for (int line = 0; line < 3; ++line) {
        const double x = eyeX + side * 0.05 * r + (line - 1) * 0.07 * r;
        DrawThickLine(image, {x, eyeY + 0.3 * r}, {x - 0.05 * r, eyeY + 0.38 * r}, 1.0, style.ink);
      }
    }
  }
  DrawThickLine(image, {head.x + 0.02 * r, head.y + 0.35 * r}, {head.x - 0.03 * r, head.y + 0.42 * r},
                std::max(1.0, outline * 0.6), style.ink);
  if (random.Chance(0.35)) {
    image.draw_ellipse(static_cast<int>(std::lround(head.x)), static_cast<int>(std::lround(head.y + 0.62 * r)),
                       static_cast<float>(0.1 * r), static_cast<float>(0.07 * r), 0.0f, style.ink.rgb);
  } else {
    DrawThickLine(image, {head.x - 0.1 * r, head.y + 0.62 * r}, {head.x + 0.1 * r, head.y + 0.6 * r},
                  outline * 0.8, style.ink);
  }
}

void DrawHead(VImage& image, XorshiftRandom& random, double unit, Point head, double r,
              const FigureStyle& style, double outline) {
  DrawBackHair(image, random, unit, head, r, style, outline);
  // Face.
  DrawOutlinedEllipse(image, {head.x, head.y + 0.1 * r}, 0.85 * r, 0.95 * r, outline, style.skin, style.ink);
  DrawFringe(image, random, unit, head, r, style, outline);
  DrawFeatures(image, random, head, r, style, outline);
}

}  // namespace

void DrawCharacter(VImage& image, XorshiftRandom& random, double unit, Point head,
                   double headRadius, const FigureStyle& style) {
  const double outline = std::max(1.5, 2.2 * unit);
  DrawBody(image, random, unit, head, headRadius, style, outline);
  DrawHead(image, random, unit, head, headRadius, style, outline);
}

void DrawSilhouette(VImage& image, XorshiftRandom& random, Point center, double size,
                    const Colour& colour) {
  const double limb = std::max(3.0, size * 0.07);
  const Point neck{center.x, center.y - size * 0.25};
  const Point hip{center.x + random.Uniform(-0.08, 0.08) * size, center.y + size * 0.1};
  image.draw_circle(static_cast<int>(std::lround(neck.x)), static_cast<int>(std::lround(neck.y - size * 0.1)),
                    static_cast<int>(std::lround(size * 0.09)), colour.rgb);
  DrawThickLine(image, neck, hip, limb * 1.8, colour);
  for (int side = -1; side <= 1; side += 2) {
    const double armAngle = random.Uniform(-0.9, 0.6);
    const Point elbow{neck.x + side * std::cos(armAngle) * size * 0.2, neck.y + std::sin(armAngle) * size * 0.2};
    const Point hand{elbow.x + side * size * random.Uniform(0.05, 0.2), elbow.y + size * random.Uniform(-0.2, 0.1)};
    DrawThickLine(image, neck, elbow, limb, colour);
    DrawThickLine(image, elbow, hand, limb * 0.9, colour);
    const Point knee{hip.x + side * size * random.Uniform(0.05, 0.2), hip.y + size * 0.22};
    const Point foot{knee.x + side * size * random.Uniform(0.0, 0.15), knee.y + size * 0.22};
    DrawThickLine(image, hip, knee, limb * 1.2, colour);
    DrawThickLine(image, knee, foot, limb * 1.1, colour);
  }
}
