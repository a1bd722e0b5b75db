#include "samples/generator/panel_scenes.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "samples/generator/drawing_basics.h"
#include "samples/generator/figures.h"
#include "samples/generator/lettering.h"
#include "samples/generator/screentone.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

Rect WholeImage(const VImage& image) { return Rect{0, 0, image.width(), image.height()}; }

double LineWidth(double unit) { return std::max(1.0, 1.6 * unit); }

// Thin wedges radiating from a point: the manga way of showing speed or shock.
void DrawFocusLines(VImage& panel, XorshiftRandom& random, Point center, double innerRadius) {
  const double outerRadius = std::hypot(panel.width(), panel.height());
  const int lines = random.Between(70, 130);
  for (int i = 0; i < lines; ++i) {
    const double angle = random.Uniform(0, 2 * kPi);
    const double spread = random.Uniform(0.004, 0.014);
    const double inner = innerRadius * random.Uniform(0.8, 1.6);
    DrawFilledPolygon(panel,
                      {{center.x + std::cos(angle - spread) * outerRadius, center.y + std::sin(angle - spread) * outerRadius},
                       {center.x + std::cos(angle + spread) * outerRadius, center.y + std::sin(angle + spread) * outerRadius},
                       {center.x + std::cos(angle) * inner, center.y + std::sin(angle) * inner}},
                      kInk);
  }
}

void DrawBackdrop(VImage& panel, XorshiftRandom& random, double unit) {
  const double w = panel.width();
  const double h = panel.height();
  switch (random.Between(0, 3)) {
    case 0: {
      Screen screen;
      screen.period = random.Uniform(4.0, 7.0) * unit;
      ToneRamp ramp;
      ramp.startCoverage = random.Uniform(0.3, 0.6);
      ramp.endCoverage = 0.0;
      ramp.from = {0, 0};
      ramp.to = {w * random.Uniform(0.2, 0.6), h};
      ApplyScreentone(panel, WholeImage(panel), screen, ramp, kInk);
      break;
    }
    case 1:
      DrawFocusLines(panel, random, {w * random.Uniform(0.3, 0.7), h * random.Uniform(0.3, 0.6)},
                     std::min(w, h) * 0.35);
      break;
    case 2: {
      // Soft wash: a smooth gradient as from an airbrushed or scanned gray.
      const int top = random.Between(120, 200);
      for (int y = 0; y < panel.height(); ++y) {
        const double level = top + (255 - top) * (static_cast<double>(y) / std::max(1, panel.height() - 1));
        const Colour shade = Gray(static_cast<unsigned char>(std::lround(level)));
        panel.draw_rectangle(0, y, panel.width() - 1, y, shade.rgb);
      }
      break;
    }
    default: {
      Screen lines;
      lines.pattern = ScreenPattern::kLines;
      lines.period = random.Uniform(5.0, 8.0) * unit;
      lines.angleDegrees = random.Uniform(20, 70);
      ApplyScreentone(panel, WholeImage(panel), lines, FlatTone(random.Uniform(0.12, 0.25)), kInk);
      break;
    }
  }
}

FigureStyle PickFigureStyle(XorshiftRandom& random) {
  FigureStyle style;
  style.toneHair = random.Chance(0.4);
  style.toneCloth = random.Chance(0.7);
  return style;
}

void DrawCloseUp(VImage& panel, XorshiftRandom& random, double unit) {
  DrawBackdrop(panel, random, unit);
  const double w = panel.width();
  const double h = panel.height();
  const double radius = std::min(w * 0.32, h * 0.3) * random.Uniform(0.8, 1.1);
  DrawCharacter(panel, random, unit, {w * random.Uniform(0.3, 0.7), h * random.Uniform(0.4, 0.55)}, radius,
                PickFigureStyle(random));
}

void DrawStreet(VImage& panel, XorshiftRandom& random, double unit) {
  const double w = panel.width();
  const double h = panel.height();
  const double horizon = h * random.Uniform(0.5, 0.75);
  const double line = LineWidth(unit);
  Screen sky;
  sky.period = random.Uniform(4.0, 6.0) * unit;
  ToneRamp skyRamp;
  skyRamp.startCoverage = random.Uniform(0.25, 0.45);
  skyRamp.endCoverage = 0.03;
  skyRamp.from = {0, 0};
  skyRamp.to = {0, horizon};
  ApplyScreentone(panel, Rect{0, 0, panel.width(), static_cast<int>(horizon)}, sky, skyRamp, kInk);

  double x = -random.Uniform(0, 30) * unit;
  while (x < w) {
    const double width = w * random.Uniform(0.12, 0.28);
    const double height = horizon * random.Uniform(0.3, 0.85);
    const double top = horizon - height;
    DrawOutlinedPolygon(panel, {{x, top}, {x + width, top}, {x + width, horizon}, {x, horizon}}, kPaper, kInk, line);
    if (random.Chance(0.4)) {
      Screen face;
      face.pattern = ScreenPattern::kLines;
      face.period = 4.0 * unit;
      face.angleDegrees = 0;
      const Rect wall{static_cast<int>(x + line), static_cast<int>(top + line), static_cast<int>(width - 2 * line),
                      static_cast<int>(height - 2 * line)};
      ApplyScreentone(panel, wall, face, FlatTone(0.25), kInk);
    }
    const double windowW = std::max(3.0, std::min(width * 0.14, 14 * unit));
    const double windowH = std::max(4.0, 12 * unit);
    const Colour windowColour = random.Chance(0.5) ? kInk : Gray(90);
    for (double wy = top + windowH; wy + windowH < horizon - windowH; wy += windowH * 2) {
      for (double wx = x + windowW; wx + windowW < x + width - windowW * 0.5; wx += windowW * 2) {
        panel.draw_rectangle(static_cast<int>(wx), static_cast<int>(wy), static_cast<int>(wx + windowW),
                             static_cast<int>(wy + windowH), windowColour.rgb);
      }
    }
    x += width + random.Uniform(0, 6) * unit;
  }
  DrawThickLine(panel, {0, horizon}, {w, horizon}, line * 1.5, kInk);
  const Point vanishing{w * random.Uniform(0.3, 0.7), horizon};
  for (int i = 0; i <= 8; ++i) {
    DrawThickLine(panel, vanishing, {w * (-0.5 + 2.0 * i / 8), h}, line * 0.8, kInk);
  }
  if (random.Chance(0.5)) {
    const double radius = h * random.Uniform(0.12, 0.18);
    DrawCharacter(panel, random, unit, {w * random.Uniform(0.2, 0.8), h - radius * 1.8}, radius,
                  PickFigureStyle(random));
  }
}

void DrawAction(VImage& panel, XorshiftRandom& random, double unit) {
  const double w = panel.width();
  const double h = panel.height();
  const Point center{w * random.Uniform(0.35, 0.65), h * random.Uniform(0.4, 0.6)};
  DrawFocusLines(panel, random, center, std::min(w, h) * 0.3);
  DrawSilhouette(panel, random, center, std::min(w, h) * 0.55, kInk);
  static const char* const kEffects[] = {"BAM!", "WHOOSH", "KRAK", "DOOM", "ZAP!"};
  const std::string effect = kEffects[random.Between(0, 4)];
  const double letters = std::min(h * 0.25, w / (effect.size() * 0.7));
  DrawSoundEffect(panel, unit, {w * random.Uniform(0.03, 0.2), h * random.Uniform(0.03, 0.15)}, effect, letters);
}

void DrawNight(VImage& panel, XorshiftRandom& random, double unit) {
  const int top = random.Between(15, 40);
  const int bottom = random.Between(70, 110);
  for (int y = 0; y < panel.height(); ++y) {
    const double level = top + (bottom - top) * (static_cast<double>(y) / std::max(1, panel.height() - 1));
    const Colour shade = Gray(static_cast<unsigned char>(std::lround(level)));
    panel.draw_rectangle(0, y, panel.width() - 1, y, shade.rgb);
  }
  const double w = panel.width();
  const double h = panel.height();
  const int stars = static_cast<int>(w * h / (1500 * unit * unit));
  for (int i = 0; i < stars; ++i) {
    panel.draw_circle(random.Between(0, panel.width() - 1), random.Between(0, panel.height() - 1),
                      random.Chance(0.8) ? 0 : static_cast<int>(std::max(1.0, unit)), kPaper.rgb);
  }
  const double moonRadius = std::min(w, h) * random.Uniform(0.1, 0.18);
  const Point moon{w * random.Uniform(0.2, 0.8), h * random.Uniform(0.2, 0.4)};
  DrawOutlinedEllipse(panel, moon, moonRadius, moonRadius, std::max(1.0, unit), kPaper, Gray(200));
  for (int i = 0; i < 3; ++i) {
    const double angle = random.Uniform(0, 2 * kPi);
    const double distance = moonRadius * random.Uniform(0.1, 0.55);
    panel.draw_circle(static_cast<int>(std::lround(moon.x + std::cos(angle) * distance)),
                      static_cast<int>(std::lround(moon.y + std::sin(angle) * distance)),
                      static_cast<int>(std::lround(moonRadius * random.Uniform(0.1, 0.22))), Gray(215).rgb);
  }
  // Rooftops against the sky.
  std::vector<Point> roofs{{0, h}};
  double x = 0;
  while (x < w) {
    const double roofTop = h * random.Uniform(0.6, 0.85);
    roofs.push_back({x, roofTop});
    x += w * random.Uniform(0.08, 0.2);
    roofs.push_back({x, roofTop});
  }
  roofs.push_back({w, h});
  DrawFilledPolygon(panel, roofs, kInk);
  for (int i = 0; i < 6; ++i) {
    const int wx = random.Between(0, panel.width() - 1);
    const int wy = static_cast<int>(h * random.Uniform(0.88, 0.97));
    panel.draw_rectangle(wx, wy, wx + static_cast<int>(6 * unit), wy + static_cast<int>(8 * unit), Gray(230).rgb);
  }
}

// The room's walls and floor, seen into from the front: the back wall from
// `tl` to `br`, the left wall in line tone, the floor in light dots.
void DrawRoom(VImage& panel, double unit, Point tl, Point br) {
  const double w = panel.width();
  const double h = panel.height();
  const double line = LineWidth(unit);
  Screen wallScreen;
  wallScreen.pattern = ScreenPattern::kLines;
  wallScreen.period = 5.0 * unit;
  wallScreen.angleDegrees = 90;
  VImage mask(panel.width(), panel.height(), 1, 1, 0);
  DrawFilledPolygon(mask, {{0, 0}, tl, {tl.x, br.y}, {0, h}}, Gray(255));
  ApplyScreentone(panel, WholeImage(panel), wallScreen, FlatTone(0.22), kInk, &mask);
  mask.fill(0);
  DrawFilledPolygon(mask, {{0, h}, {tl.x, br.y}, br, {w, h}}, Gray(255));
  Screen floorScreen;
  floorScreen.period = 5.0 * unit;
  ToneRamp floorRamp;
  floorRamp.startCoverage = 0.1;
  floorRamp.endCoverage = 0.35;
  floorRamp.from = {0, br.y};
  floorRamp.to = {0, h};
  ApplyScreentone(panel, WholeImage(panel), floorScreen, floorRamp, kInk, &mask);

  DrawThickLine(panel, tl, {br.x, tl.y}, line, kInk);
  DrawThickLine(panel, {br.x, tl.y}, br, line, kInk);
  DrawThickLine(panel, br, {tl.x, br.y}, line, kInk);
  DrawThickLine(panel, {tl.x, br.y}, tl, line, kInk);
  DrawThickLine(panel, tl, {0, 0}, line, kInk);
  DrawThickLine(panel, {br.x, tl.y}, {w, 0}, line, kInk);
  DrawThickLine(panel, br, {w, h}, line, kInk);
  DrawThickLine(panel, {tl.x, br.y}, {0, h}, line, kInk);
}

// A window on the back wall with a toned sky and a cross bar.
void DrawBackWindow(VImage& panel, double unit, Point tl, double wallW, double wallH) {
  const double line = LineWidth(unit);
  const Rect window{static_cast<int>(tl.x + wallW * 0.25), static_cast<int>(tl.y + wallH * 0.15),
                    static_cast<int>(wallW * 0.5), static_cast<int>(wallH * 0.45)};
  Screen sky;
  sky.period = 4.0 * unit;
  ApplyScreentone(panel, window, sky, FlatTone(0.2), kInk);
  DrawFrame(panel, window, static_cast<int>(std::lround(line * 1.5)), kInk);
  DrawThickLine(panel, {window.CenterX() * 1.0, window.y * 1.0}, {window.CenterX() * 1.0, window.Bottom() * 1.0}, line, kInk);
  DrawThickLine(panel, {window.x * 1.0, window.CenterY() * 1.0}, {window.Right() * 1.0, window.CenterY() * 1.0}, line, kInk);
}

void DrawInterior(VImage& panel, XorshiftRandom& random, double unit) {
  const double w = panel.width();
  const double h = panel.height();
  const double line = LineWidth(unit);
  const Point vp{w * random.Uniform(0.35, 0.65), h * random.Uniform(0.35, 0.55)};
  const double wallW = w * random.Uniform(0.35, 0.55);
  const double wallH = h * random.Uniform(0.35, 0.55);
  const Point tl{vp.x - wallW / 2, vp.y - wallH / 2};
  const Point br{vp.x + wallW / 2, vp.y + wallH / 2};

  DrawRoom(panel, unit, tl, br);
  DrawBackWindow(panel, unit, tl, wallW, wallH);

  // A table in the foreground with hatched shadow.
  const double tableY = h * random.Uniform(0.7, 0.8);
  const double tableX = w * random.Uniform(0.1, 0.4);
  const double tableW = w * random.Uniform(0.35, 0.5);
  DrawOutlinedPolygon(panel,
                      {{tableX + tableW * 0.1, tableY}, {tableX + tableW * 0.9, tableY},
                       {tableX + tableW, tableY + h * 0.06}, {tableX, tableY + h * 0.06}},
                      kPaper, kInk, line);
  for (double hx = tableX + 4 * unit; hx < tableX + tableW; hx += 4 * unit) {
    DrawThickLine(panel, {hx, tableY + h * 0.07}, {hx - 8 * unit, h}, 1.0, kInk);
  }
  if (random.Chance(0.5)) {
    const double radius = std::min(w * 0.16, h * 0.17);
    DrawCharacter(panel, random, unit, {w * random.Uniform(0.6, 0.85), h * 0.42}, radius, PickFigureStyle(random));
  }
}

}  // namespace

void DrawPanelScene(VImage& panel, XorshiftRandom& random, double unit) {
  const double pick = random.Uniform();
  if (pick < 0.32) {
    DrawCloseUp(panel, random, unit);
  } else if (pick < 0.52) {
    DrawStreet(panel, random, unit);
  } else if (pick < 0.67) {
    DrawAction(panel, random, unit);
  } else if (pick < 0.77) {
    DrawNight(panel, random, unit);
  } else {
    DrawInterior(panel, random, unit);
  }
}
