#include "platform/template_screen_fit.h"

#include <algorithm>

#include "platform/dialog_units.h"
#include "platform/template_text_fit.h"

namespace {

constexpr double kPointStep = 0.25;

bool Fits(const DialogTemplate& dialogTemplate, const QFont& font, const QStyle& style,
          const QSize& space) {
  const QSize size = FittedDialogUnits(dialogTemplate, font, style)
                         .ToPixels(dialogTemplate.width, dialogTemplate.height);
  return size.width() <= space.width() && size.height() <= space.height();
}

}  // namespace

QSize ClientSpace(const QSize& available) {
  return {std::max(0, available.width() - kFrameAllowanceWidth),
          std::max(0, available.height() - kFrameAllowanceHeight)};
}

QFont FontToFit(const DialogTemplate& dialogTemplate, const QFont& font, const QStyle& style,
                const QSize& space) {
  if (Fits(dialogTemplate, font, style, space)) return font;
  const double points = font.pointSizeF();
  if (points <= 0) return font;  // a pixel-sized font: left as it was set
  // Start near the answer: the layout scales about as the font does.
  const QSize size = FittedDialogUnits(dialogTemplate, font, style)
                         .ToPixels(dialogTemplate.width, dialogTemplate.height);
  const double ratio = std::min(static_cast<double>(space.width()) / std::max(1, size.width()),
                                static_cast<double>(space.height()) / std::max(1, size.height()));
  double tried = std::max(kSmallestFontPoints, std::min(points - kPointStep, points * ratio + 1));
  QFont smaller = font;
  for (;; tried -= kPointStep) {
    tried = std::max(tried, kSmallestFontPoints);
    smaller.setPointSizeF(tried);
    if (tried <= kSmallestFontPoints || Fits(dialogTemplate, smaller, style, space)) return smaller;
  }
}
