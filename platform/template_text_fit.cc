#include "platform/template_text_fit.h"

#include <QFontMetrics>
#include <QStyle>
#include <QStyleOptionButton>

namespace {

// A line may overhang its control by this much: the last line's leading.
constexpr int kHeightTolerance = 2;

QRect TextArea(const ControlTemplate& control, const QRect& place, const QStyle& style) {
  QStyleOptionButton option;
  option.rect = QRect(QPoint(0, 0), place.size());
  switch (control.kind) {
    case ControlKind::PushButton:
    case ControlKind::DefaultPushButton:
      return style.subElementRect(QStyle::SE_PushButtonContents, &option, nullptr);
    case ControlKind::CheckBox:
      return style.subElementRect(QStyle::SE_CheckBoxContents, &option, nullptr);
    default:
      return option.rect;
  }
}

bool HasText(const ControlTemplate& control) {
  switch (control.kind) {
    case ControlKind::PushButton:
    case ControlKind::DefaultPushButton:
    case ControlKind::CheckBox:
    case ControlKind::Label:
    case ControlKind::GroupBox:
      return !control.text.empty();
    default:
      return false;
  }
}

}  // namespace

bool TextFits(const ControlTemplate& control, const QRect& place, const QFont& font,
              const QStyle& style) {
  if (!HasText(control)) return true;
  const QFontMetrics metrics(font);
  const QString text = QString::fromStdString(control.text);
  if (control.kind == ControlKind::GroupBox) {
    // The title sits in the frame, a little in from either side.
    return metrics.horizontalAdvance(text) <= place.width() - 2 * metrics.averageCharWidth();
  }
  const QRect area = TextArea(control, place, style);
  const QRect needed =
      metrics.boundingRect(QRect(0, 0, area.width(), 1 << 20), Qt::TextWordWrap, text);
  return needed.width() <= area.width() && needed.height() <= area.height() + kHeightTolerance;
}

DialogUnits FittedDialogUnits(const DialogTemplate& dialogTemplate, const QFont& font,
                              const QStyle& style) {
  const DialogUnits own = DialogUnits::ForFont(font);
  const double widest = own.BaseWidth() * 4 / 3;
  for (double base = own.BaseWidth(); base <= widest; base += 0.25) {
    const DialogUnits units = own.WithBaseWidth(base);
    bool allFit = true;
    for (const ControlTemplate& control : dialogTemplate.controls) {
      if (!TextFits(control, units.ToPixels(control.rect), font, style)) {
        allFit = false;
        break;
      }
    }
    if (allFit) return units;
  }
  return own.WithBaseWidth(widest);
}
