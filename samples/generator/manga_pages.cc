/*
 * Builds finished page pictures on a white canvas in a fixed order: the content area, the panel
 * rectangles, the scenes with their frames, then balloons, captions and page numbers. Lettering
 * waits until all panels are drawn, because a balloon may hang over a frame and a panel drawn
 * later would cover it. One random generator is handed by reference from step to step, so adding
 * or moving a draw changes what follows it. A spread goes the same way, with one list of panels
 * for both pages, and ends with the fold's shadow.
 */
#include "samples/generator/manga_pages.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "samples/generator/drawing_basics.h"
#include "samples/generator/lettering.h"
#include "samples/generator/page_layout.h"
#include "samples/generator/panel_scenes.h"

namespace {

double UnitFor(int pageWidth) { return pageWidth / 800.0; }

// The content area of one page starting at pageX; the binding margin is a
// little narrower than the outer one.
Rect ContentArea(int pageX, int pageWidth, int pageHeight, double unit, bool bindingOnLeft) {
  // For an 800 by 1200 page with the binding on the left, the margins are 44, 58, 66 and 78, which
  // leaves a 698 by 1056 area at (44, 66).
  const int outer = static_cast<int>(std::lround(58 * unit));
  const int inner = static_cast<int>(std::lround(44 * unit));
  const int top = static_cast<int>(std::lround(0.055 * pageHeight));
  const int bottom = static_cast<int>(std::lround(0.065 * pageHeight));
  const int left = bindingOnLeft ? inner : outer;
  const int right = bindingOnLeft ? outer : inner;
  return Rect{pageX + left, top, pageWidth - left - right, pageHeight - top - bottom};
}

Colour PickTint(XorshiftRandom& random) {
  static const Colour kTints[] = {
      {{250, 218, 180}}, {{165, 208, 240}}, {{250, 238, 140}}, {{242, 165, 150}},
      {{175, 222, 165}}, {{215, 185, 238}}, {{245, 200, 120}},
  };
  return kTints[random.Between(0, 6)];
}

// Multiplies the gray drawing by the tint: white turns into the tint, black stays black, and gray
// 128 under a tint value of 200 gives 100. The page needs three channels and must contain the
// whole panel, as pixel access does not check bounds.
void PasteTinted(VImage& page, const VImage& panel, int x0, int y0, const Colour& tint) {
  for (int y = 0; y < panel.height(); ++y) {
    for (int x = 0; x < panel.width(); ++x) {
      for (int c = 0; c < 3; ++c) {
        page(x0 + x, y0 + y, 0, c) = static_cast<unsigned char>(panel(x, y) * tint.rgb[c] / 255);
      }
    }
  }
}

void DrawPanels(VImage& page, const std::vector<Rect>& panels, XorshiftRandom& random, double unit) {
  const int border = std::max(1, static_cast<int>(std::lround(3 * unit)));
  for (const Rect& panel : panels) {
    if (panel.width < 8 || panel.height < 8) continue;
    // A canvas of its own clips the scene to the panel, whatever the scene draws past the edges.
    VImage canvas(panel.width, panel.height, 1, 1, 255);
    // The scene gets its own generator, keyed by the panel's corner: (44, 66) gives 44 * 7919 + 66
    // = 348502.
    XorshiftRandom sceneRandom = random.Fork(static_cast<std::uint64_t>(panel.x) * 7919u + panel.y);
    DrawPanelScene(canvas, sceneRandom, unit);
    if (page.spectrum() == 3) {
      PasteTinted(page, canvas, panel.x, panel.y, PickTint(random));
    } else {
      page.draw_image(panel.x, panel.y, canvas);
    }
    DrawFrame(page, panel, border, kInk);
  }
}

void LetterPanels(VImage& page, const std::vector<Rect>& panels, XorshiftRandom& random, double unit,
                  const Rect& pageArea) {
  for (const Rect& panel : panels) {
    // A caption takes the top-left corner; a balloon then only goes right.
    const bool caption = random.Chance(0.2) && panel.width > 160 * unit;
    if (caption) {
      const Rect box{panel.x + static_cast<int>(6 * unit), panel.y + static_cast<int>(6 * unit),
                     static_cast<int>(panel.width * random.Uniform(0.3, 0.45)), static_cast<int>(52 * unit)};
      DrawCaptionBox(page, random, unit, box);
    }
    const int balloons = caption ? random.Between(0, 1) : random.Between(0, 2);
    const double halfWidth = panel.width / 2.0;
    for (int i = 0; i < balloons; ++i) {
      // Half 0 is the left side, 1 the right; a lone balloon without a caption stays on the left.
      const int half = caption ? 1 : i;
      // Two balloons side by side must each fit their half, spikes included.
      const double widest = balloons == 2 ? halfWidth * 0.42 : 85 * unit;
      // With unit 1 and two balloons in a panel 300 pixels wide, the smallest of 66, 85 and 63 is
      // taken, giving a radius from about 47 to 69.
      const double radiusX = std::min({panel.width * 0.22, 85 * unit, widest}) * random.Uniform(0.75, 1.1);
      const double radiusY = std::min(panel.height * 0.28, radiusX * random.Uniform(0.75, 1.25));
      if (radiusX < 30 * unit || radiusY < 22 * unit) continue;
      // Balloons sit in the upper part of their panel and may stick out
      // over the frame a little, but never off the content area.
      const double lowX = panel.x + half * halfWidth + radiusX * 0.8;
      // When the half is narrower than 1.6 radii the upper bound would fall below the lower, so
      // the range shrinks to one point.
      const double highX = std::max(lowX, panel.x + (half + 1) * halfWidth - radiusX * 0.8);
      double cx = random.Uniform(lowX, highX);
      double cy = panel.y + random.Uniform(radiusY * 0.9, std::max(radiusY * 0.9, panel.height * 0.4));
      // std::clamp needs ordered bounds. The radii are at most 0.242 of the panel's width and 0.28
      // of its height, so both diameters and the 8 units of margin fit the area.
      cx = std::clamp(cx, pageArea.x + radiusX + 4 * unit, pageArea.Right() - radiusX - 4 * unit);
      cy = std::clamp(cy, pageArea.y + radiusY + 4 * unit, pageArea.Bottom() - radiusY - 4 * unit);
      const Point tip{cx + random.Uniform(-0.6, 0.6) * radiusX, cy + radiusY * random.Uniform(1.3, 1.7)};
      DrawSpeechBalloon(page, random, unit, {cx, cy}, radiusX, radiusY, tip);
    }
  }
}

void DrawPageNumber(VImage& page, int number, int centerX, int baseline, double unit) {
  if (number <= 0) return;
  const std::string text = std::to_string(number);
  const unsigned int fontHeight = static_cast<unsigned int>(std::max(13.0, 15 * unit));
  const int x = centerX - static_cast<int>(text.size() * fontHeight * 0.3);
  page.draw_text(x, baseline - static_cast<int>(fontHeight), "%s", kInk.rgb, 0, 1.0f, fontHeight, text.c_str());
}

// The curve of the pages into the binding darkens the scan towards the fold.
void DarkenFold(VImage& page, int foldX, double unit) {
  const double reach = 16 * unit;
  // Four reaches out the darkening is 0.3 * exp(-16), far below one gray level, so the cut leaves
  // no edge. At the fold itself 70% of the brightness is kept, one reach away about 89%.
  const int x0 = std::max(0, foldX - static_cast<int>(4 * reach));
  const int x1 = std::min(page.width(), foldX + static_cast<int>(4 * reach));
  for (int x = x0; x < x1; ++x) {
    const double d = (x - foldX) / reach;
    const double keep = 1.0 - 0.3 * std::exp(-d * d);
    for (int y = 0; y < page.height(); ++y) {
      page(x, y) = static_cast<unsigned char>(std::lround(page(x, y) * keep));
    }
  }
}

}  // namespace

VImage ComposeMangaPage(int width, int height, XorshiftRandom& random, const PageOptions& options) {
  const double unit = UnitFor(width);
  VImage page(width, height, 1, options.colour ? 3 : 1, 255);
  const bool bindingOnLeft = random.Chance(0.5);
  const Rect area = ContentArea(0, width, height, unit, bindingOnLeft);
  const std::vector<Rect> panels = LayoutPanels(random, area, unit, PickRowCount(random));
  DrawPanels(page, panels, random, unit);
  LetterPanels(page, panels, random, unit, area);
  const int numberX = bindingOnLeft ? area.Right() - static_cast<int>(10 * unit) : area.x + static_cast<int>(10 * unit);
  DrawPageNumber(page, options.pageNumber, numberX, height - static_cast<int>(0.025 * height), unit);
  return page;
}

VImage ComposeSpread(int width, int height, XorshiftRandom& random, int leftPageNumber) {
  // With an odd width the right page takes the extra pixel: 1601 splits into 800 and 801.
  const int pageWidth = width / 2;
  const double unit = UnitFor(pageWidth);
  VImage spread(width, height, 1, 1, 255);
  const Rect left = ContentArea(0, pageWidth, height, unit, false);
  const Rect right = ContentArea(pageWidth, width - pageWidth, height, unit, true);
  std::vector<Rect> panels;
  if (random.Chance(0.7)) {
    // One wide panel across the fold, then ordinary rows on each page.
    const int topHeight = static_cast<int>(left.height * random.Uniform(0.35, 0.5));
    panels.push_back(Rect{left.x, left.y, right.Right() - left.x, topHeight});
    const int gap = static_cast<int>(std::lround(16 * unit));
    for (Rect page : {left, right}) {
      page.y += topHeight + gap;
      page.height -= topHeight + gap;
      for (const Rect& panel : LayoutPanels(random, page, unit, 2)) panels.push_back(panel);
    }
  } else {
    for (const Rect& page : {left, right}) {
      for (const Rect& panel : LayoutPanels(random, page, unit, PickRowCount(random))) panels.push_back(panel);
    }
  }
  DrawPanels(spread, panels, random, unit);
  const Rect both{left.x, left.y, right.Right() - left.x, left.height};
  LetterPanels(spread, panels, random, unit, both);
  const int baseline = height - static_cast<int>(0.025 * height);
  // A left number of 0 leaves that page without one and puts 1 on the right.
  DrawPageNumber(spread, leftPageNumber, left.x + static_cast<int>(10 * unit), baseline, unit);
  DrawPageNumber(spread, leftPageNumber + 1, right.Right() - static_cast<int>(10 * unit), baseline, unit);
  DarkenFold(spread, pageWidth, unit);
  return spread;
}
