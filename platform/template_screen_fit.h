#ifndef VELLORA_PLATFORM_TEMPLATE_SCREEN_FIT_H
#define VELLORA_PLATFORM_TEMPLATE_SCREEN_FIT_H

#include <QFont>
#include <QSize>

#include "platform/dialog_template.h"

class QStyle;

// A dialog laid out in dialog units grows with its font, and at a large
// scale factor on a small screen it outgrows the screen, its buttons out of
// reach. These shrink the font, and with it the whole layout alike, until
// the dialog and its frame fit.

// What a window's frame (title bar, borders) takes beyond its client area,
// at most, on the desktops the program meets.
inline constexpr int kFrameAllowanceWidth = 16;
inline constexpr int kFrameAllowanceHeight = 40;
// Logical points: only a scale factor of 2 or more on a small screen takes
// a dialog this far down, and its pixels are then that many times larger,
// so the words stay readable. A screen smaller still gets the dialog at
// this size.
inline constexpr double kSmallestFontPoints = 3.5;

// The client area a dialog may take on a screen whose free part is
// `available`.
QSize ClientSpace(const QSize& available);

// `font`, or the largest smaller one in steps of a quarter point, but not
// below kSmallestFontPoints, at which `dialogTemplate` (its texts fitted as
// FittedDialogUnits fits them) takes no more than `space`.
QFont FontToFit(const DialogTemplate& dialogTemplate, const QFont& font, const QStyle& style,
                const QSize& space);

#endif
