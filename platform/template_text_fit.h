#ifndef VELLORA_PLATFORM_TEMPLATE_TEXT_FIT_H
#define VELLORA_PLATFORM_TEMPLATE_TEXT_FIT_H

#include <QFont>
#include <QRect>

#include "platform/dialog_template.h"
#include "platform/dialog_units.h"

class QStyle;

// Templates are laid out for one font; another font of the same average
// character width may still run wider on real words, and a text that does
// not fit its control is cut off. These find the dialog units at which
// every text of a template fits.

// Whether the text of `control`, placed at `place`, fits as the control lays
// it out: labels, buttons and check boxes wrap at word boundaries when they
// are high enough for more lines, group box titles stay on one line.
// Controls without a text of their own always fit.
bool TextFits(const ControlTemplate& control, const QRect& place, const QFont& font,
              const QStyle& style);

// The font's own dialog units, widened in steps of a quarter pixel of base
// width until every text of the template fits, but by a third at most:
// beyond that the layout would no longer look like itself.
DialogUnits FittedDialogUnits(const DialogTemplate& dialogTemplate, const QFont& font,
                              const QStyle& style);

#endif
