#ifndef VELLORA_PLATFORM_TEMPLATE_CONTROLS_H
#define VELLORA_PLATFORM_TEMPLATE_CONTROLS_H

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>

#include "platform/dialog_template.h"
#include "platform/dialog_units.h"

// The controls of template dialogs where Qt's own differ from what dialog
// templates expect of them.

// A push button whose label wraps onto several lines when it is too long
// for the button, as template button texts may.
class TemplatePushButton : public QPushButton {
 public:
  using QPushButton::QPushButton;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// A check box whose label wraps inside the control's rectangle, and which
// toggles on a click anywhere in that rectangle.
class TemplateCheckBox : public QCheckBox {
 public:
  using QCheckBox::QCheckBox;

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool hitButton(const QPoint& position) const override;
};

// A multi-line edit box that behaves as one in a dialog: Tab moves on to the
// next control and Enter clicks the default button; Ctrl+Enter starts a new
// line.
class TemplateTextEdit : public QPlainTextEdit {
 public:
  explicit TemplateTextEdit(QWidget* parent);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

// A progress bar without text whose position stays inside its range. Any
// range of ints is kept as it is; an empty range shows an empty bar rather
// than Qt's busy indicator.
class ProgressControl : public QProgressBar {
 public:
  explicit ProgressControl(QWidget* parent);
  void SetRange(int lower, int upper);
  void SetPos(int position);
  int Pos() const { return m_position; }
  int RangeUpper() const { return m_upper; }

 private:
  int m_lower = 0;
  int m_upper = 100;
  int m_position = 0;
};

// Makes the control that `control` describes, placed by `units` in `parent`.
QWidget* CreateTemplateControl(const ControlTemplate& control, const DialogUnits& units,
                               QWidget* parent);

#endif
