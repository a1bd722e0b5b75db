#include "samples/generator/drawing_basics.h"

#include <cmath>

namespace {

cimg_library::CImg<int> ToCImgPoints(const std::vector<Point>& corners) {
  cimg_library::CImg<int> points(static_cast<unsigned int>(corners.size()), 2);
  for (unsigned int i = 0; i < corners.size(); ++i) {
    points(i, 0) = static_cast<int>(std::lround(corners[i].x));
    points(i, 1) = static_cast<int>(std::lround(corners[i].y));
  }
  return points;
}

}  // namespace

void DrawThickLine(VImage& image, Point from, Point to, double thickness, const Colour& colour) {
  const double dx = to.x - from.x;
  const double dy = to.y - from.y;
  const double length = std::hypot(dx, dy);
  if (thickness <= 1.5 || length < 1e-9) {
    image.draw_line(static_cast<int>(std::lround(from.x)), static_cast<int>(std::lround(from.y)),
                    static_cast<int>(std::lround(to.x)), static_cast<int>(std::lround(to.y)),
                    colour.rgb);
    return;
  }
  const double nx = -dy / length * thickness / 2;
  const double ny = dx / length * thickness / 2;
  DrawFilledPolygon(image,
                    {{from.x + nx, from.y + ny},
                     {to.x + nx, to.y + ny},
                     {to.x - nx, to.y - ny},
                     {from.x - nx, from.y - ny}},
                    colour);
  // Round caps hide the notches where strokes of an outline meet.
  const float radius = static_cast<float>(thickness / 2);
  image.draw_circle(static_cast<int>(std::lround(from.x)), static_cast<int>(std::lround(from.y)),
                    static_cast<int>(radius), colour.rgb);
  image.draw_circle(static_cast<int>(std::lround(to.x)), static_cast<int>(std::lround(to.y)),
                    static_cast<int>(radius), colour.rgb);
}

void DrawFilledPolygon(VImage& image, const std::vector<Point>& corners, const Colour& colour) {
  if (corners.size() < 3) return;
  image.draw_polygon(ToCImgPoints(corners), colour.rgb);
}

void DrawOutlinedPolygon(VImage& image, const std::vector<Point>& corners, const Colour& fill,
                         const Colour& ink, double thickness) {
  DrawFilledPolygon(image, corners, fill);
  for (std::size_t i = 0; i < corners.size(); ++i) {
    DrawThickLine(image, corners[i], corners[(i + 1) % corners.size()], thickness, ink);
  }
}

void DrawOutlinedEllipse(VImage& image, Point center, double radiusX, double radiusY,
                         double thickness, const Colour& fill, const Colour& ink) {
  const int cx = static_cast<int>(std::lround(center.x));
  const int cy = static_cast<int>(std::lround(center.y));
  image.draw_ellipse(cx, cy, static_cast<float>(radiusX + thickness),
                     static_cast<float>(radiusY + thickness), 0.0f, ink.rgb);
  image.draw_ellipse(cx, cy, static_cast<float>(radiusX), static_cast<float>(radiusY), 0.0f,
                     fill.rgb);
}

void DrawFrame(VImage& image, const Rect& rect, int thickness, const Colour& ink) {
  const int right = rect.Right() - 1;
  const int bottom = rect.Bottom() - 1;
  image.draw_rectangle(rect.x, rect.y, right, rect.y + thickness - 1, ink.rgb);
  image.draw_rectangle(rect.x, bottom - thickness + 1, right, bottom, ink.rgb);
  image.draw_rectangle(rect.x, rect.y, rect.x + thickness - 1, bottom, ink.rgb);
  image.draw_rectangle(right - thickness + 1, rect.y, right, bottom, ink.rgb);
}
