#ifndef VELLORA_PLATFORM_DIALOG_UNITS_H
#define VELLORA_PLATFORM_DIALOG_UNITS_H

#include <QFont>
#include <QRect>
#include <QSize>

#include "platform/dialog_template.h"

// Turns dialog units into pixels. A font's base units are its average
// character width (over A-Z and a-z, rounded as the classic dialog manager
// rounds it) and its line height; a horizontal dialog unit is a quarter of
// the first, a vertical one an eighth of the second.
class DialogUnits {
 public:
  DialogUnits(double baseWidth, int baseHeight);
  static DialogUnits ForFont(const QFont& font);

  double BaseWidth() const { return m_baseWidth; }
  int BaseHeight() const { return m_baseHeight; }
  DialogUnits WithBaseWidth(double baseWidth) const { return {baseWidth, m_baseHeight}; }

  // Each value is scaled on its own and rounded to the nearest pixel.
  int ToPixelsX(int dluX) const;
  int ToPixelsY(int dluY) const;
  QRect ToPixels(const DluRect& rect) const;
  QSize ToPixels(int dluWidth, int dluHeight) const;

 private:
  double m_baseWidth;
  int m_baseHeight;
};

#endif
