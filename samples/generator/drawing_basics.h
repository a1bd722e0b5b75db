#ifndef VELLORA_SAMPLES_GENERATOR_DRAWING_BASICS_H
#define VELLORA_SAMPLES_GENERATOR_DRAWING_BASICS_H

#include <vector>

#include "engine/cimg_config.h"

// Shared vocabulary of the sample page painter: rectangles, colours and the
// few shapes CImg only draws one pixel wide.

struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  int Right() const { return x + width; }
  int Bottom() const { return y + height; }
  int CenterX() const { return x + width / 2; }
  int CenterY() const { return y + height / 2; }
};

// Three channels always; CImg reads only as many as the image has, so the
// same colour draws on gray and on RGB pages.
struct Colour {
  unsigned char rgb[3];
};

constexpr Colour kInk{{0, 0, 0}};
constexpr Colour kPaper{{255, 255, 255}};

inline Colour Gray(unsigned char level) { return Colour{{level, level, level}}; }

struct Point {
  double x = 0;
  double y = 0;
};

void DrawThickLine(VImage& image, Point from, Point to, double thickness, const Colour& colour);

void DrawFilledPolygon(VImage& image, const std::vector<Point>& corners, const Colour& colour);

// Fills the polygon and then strokes its edges, closing the outline.
void DrawOutlinedPolygon(VImage& image, const std::vector<Point>& corners, const Colour& fill,
                         const Colour& ink, double thickness);

// An ellipse with an outline `thickness` pixels wide outside the radii.
void DrawOutlinedEllipse(VImage& image, Point center, double radiusX, double radiusY,
                         double thickness, const Colour& fill, const Colour& ink);

// A frame `thickness` pixels wide lying inside the rectangle.
void DrawFrame(VImage& image, const Rect& rect, int thickness, const Colour& ink);

#endif
