#include "platform/dialog_units.h"

#include <cmath>

#include <QFontMetrics>
#include <QString>

DialogUnits::DialogUnits(double baseWidth, int baseHeight)
    : m_baseWidth(baseWidth), m_baseHeight(baseHeight) {}

DialogUnits DialogUnits::ForFont(const QFont& font) {
  const QFontMetrics metrics(font);
  const int letters = metrics.horizontalAdvance(
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  return DialogUnits((letters / 26 + 1) / 2, metrics.height());
}

int DialogUnits::ToPixelsX(int dluX) const {
  return static_cast<int>(std::lround(dluX * m_baseWidth / 4));
}

int DialogUnits::ToPixelsY(int dluY) const {
  return static_cast<int>(std::lround(dluY * static_cast<double>(m_baseHeight) / 8));
}

QRect DialogUnits::ToPixels(const DluRect& rect) const {
  return QRect(ToPixelsX(rect.x), ToPixelsY(rect.y), ToPixelsX(rect.width),
               ToPixelsY(rect.height));
}

QSize DialogUnits::ToPixels(int dluWidth, int dluHeight) const {
  return QSize(ToPixelsX(dluWidth), ToPixelsY(dluHeight));
}
