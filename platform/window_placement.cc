#include "platform/window_placement.h"

#include <algorithm>

namespace {

constexpr int kGap = 8;

int Clamp(int value, int low, int high) { return std::max(low, std::min(value, high)); }

}  // namespace

std::optional<QPoint> PlaceClearOf(const QSize& size, const QRect& keepVisible,
                                   const QRect& screen) {
  const QPoint center = keepVisible.center();
  const int x = Clamp(center.x() - size.width() / 2, screen.left(), screen.right() + 1 - size.width());
  const int y =
      Clamp(center.y() - size.height() / 2, screen.top(), screen.bottom() + 1 - size.height());
  const QPoint candidates[] = {
      {x, keepVisible.bottom() + 1 + kGap},
      {x, keepVisible.top() - kGap - size.height()},
      {keepVisible.right() + 1 + kGap, y},
      {keepVisible.left() - kGap - size.width(), y},
  };
  for (const QPoint& place : candidates) {
    const QRect window(place, size);
    if (screen.contains(window) && !window.intersects(keepVisible)) return place;
  }
  return std::nullopt;
}
