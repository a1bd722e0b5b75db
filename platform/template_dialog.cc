#include "platform/template_dialog.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTimerEvent>

#include "platform/guarded_call.h"
#include "platform/template_controls.h"
#include "platform/template_screen_fit.h"
#include "platform/template_text_fit.h"

namespace {

Qt::WindowFlags WindowFlagsFor(const DialogTemplate& dialogTemplate, bool hasParent) {
  Qt::WindowFlags flags = Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  flags |= hasParent ? Qt::Dialog : Qt::Window;
  if (dialogTemplate.minimizeBox) flags |= Qt::WindowMinimizeButtonHint;
  return flags;
}

}  // namespace

TemplateDialog::TemplateDialog(DialogTemplate dialogTemplate, QWidget* parent)
    : QDialog(parent),
      m_template(std::move(dialogTemplate)),
      m_units(DialogUnits::ForFont(font())) {
  setWindowFlags(WindowFlagsFor(m_template, parent != nullptr));
  setWindowTitle(QString::fromStdString(m_template.caption));
}

TemplateDialog::~TemplateDialog() = default;

void TemplateDialog::Create() {
  if (!m_built) BuildControls();
  if (OnInitDialog()) FocusFirstTabStop();
}

int TemplateDialog::DoModal() {
  Create();
  return exec();
}

QSize TemplateDialog::AvailableScreenSize() const {
  if (m_available.isValid()) return m_available;
  const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
  QScreen* on = owner ? owner->screen() : screen();
  return on ? on->availableGeometry().size() : QSize();
}

void TemplateDialog::BuildControls() {
  m_built = true;
  // Every button within reach whatever the screen and scale: a dialog that
  // would not fit is laid out in a smaller font, all of it alike.
  const QSize available = AvailableScreenSize();
  if (available.isValid()) {
    const QFont fitted = FontToFit(m_template, font(), *style(), ClientSpace(available));
    if (fitted != font()) setFont(fitted);
  }
  m_units = FittedDialogUnits(m_template, font(), *style());
  setFixedSize(m_units.ToPixels(m_template.width, m_template.height));
  bool defaultButtonTaken = false;
  for (const ControlTemplate& control : m_template.controls) {
    QWidget* widget = CreateTemplateControl(control, m_units, this);
    if (control.id != kNoControlId) m_controls[control.id] = widget;
    const int id = control.id;
    if (auto* button = dynamic_cast<QAbstractButton*>(widget)) {
      connect(button, &QAbstractButton::clicked, this, [this, id] { OnButton(id); });
    }
    if (auto* slider = dynamic_cast<QSlider*>(widget)) {
      connect(slider, &QSlider::valueChanged, this,
              [this, id] { RunGuarded(this, [this, id] { OnHScroll(id); }); });
    }
    if (control.kind == ControlKind::DefaultPushButton && !defaultButtonTaken) {
      static_cast<QPushButton*>(widget)->setDefault(true);
      defaultButtonTaken = true;
    }
  }
  // Group boxes frame the controls before them in the template, so they go
  // to the back, or they would paint over those controls.
  for (QGroupBox* group : findChildren<QGroupBox*>(QString(), Qt::FindDirectChildrenOnly)) {
    group->lower();
  }
}

void TemplateDialog::FocusFirstTabStop() {
  for (const ControlTemplate& control : m_template.controls) {
    if (control.id == kNoControlId) continue;
    QWidget* widget = Control(control.id);
    if (widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus)) {
      widget->setFocus(Qt::TabFocusReason);
      return;
    }
  }
}

QWidget* TemplateDialog::Control(int id) const {
  const auto found = m_controls.find(id);
  return found == m_controls.end() ? nullptr : found->second;
}

std::string TemplateDialog::ControlText(int id) const {
  QWidget* widget = Control(id);
  QString text;
  if (auto* line = dynamic_cast<QLineEdit*>(widget)) {
    text = line->text();
  } else if (auto* edit = dynamic_cast<QPlainTextEdit*>(widget)) {
    text = edit->toPlainText();
  } else if (auto* list = dynamic_cast<QComboBox*>(widget)) {
    text = list->currentText();
  } else if (auto* button = dynamic_cast<QAbstractButton*>(widget)) {
    text = button->text();
  } else if (auto* label = dynamic_cast<QLabel*>(widget)) {
    text = label->text();
  } else if (auto* group = dynamic_cast<QGroupBox*>(widget)) {
    text = group->title();
  }
  return text.toStdString();
}

void TemplateDialog::SetControlText(int id, const std::string& utf8) {
  QWidget* widget = Control(id);
  const QString text = QString::fromStdString(utf8);
  if (auto* line = dynamic_cast<QLineEdit*>(widget)) {
    line->setText(text);
  } else if (auto* edit = dynamic_cast<QPlainTextEdit*>(widget)) {
    edit->setPlainText(text);
  } else if (auto* button = dynamic_cast<QAbstractButton*>(widget)) {
    button->setText(text);
  } else if (auto* label = dynamic_cast<QLabel*>(widget)) {
    label->setText(text);
  } else if (auto* group = dynamic_cast<QGroupBox*>(widget)) {
    group->setTitle(text);
  }
}

bool TemplateDialog::IsChecked(int id) const {
  auto* button = ControlAs<QAbstractButton>(id);
  return button && button->isChecked();
}

void TemplateDialog::SetCheck(int id, bool checked) {
  if (auto* button = ControlAs<QAbstractButton>(id)) button->setChecked(checked);
}

void TemplateDialog::EnableControl(int id, bool enabled) {
  if (QWidget* widget = Control(id)) widget->setEnabled(enabled);
}

void TemplateDialog::SetTimer(int timerId, int intervalMs) {
  KillTimer(timerId);
  m_timers[timerId] = startTimer(intervalMs);
}

void TemplateDialog::KillTimer(int timerId) {
  const auto found = m_timers.find(timerId);
  if (found == m_timers.end()) return;
  killTimer(found->second);
  m_timers.erase(found);
}

bool TemplateDialog::TimerRunning(int timerId) const { return m_timers.count(timerId) != 0; }

void TemplateDialog::OnClicked(int id, std::function<void()> handler) {
  m_clickHandlers[id] = std::move(handler);
}

bool TemplateDialog::OnInitDialog() { return true; }

void TemplateDialog::OnOK() { EndDialog(kIdOk); }

void TemplateDialog::OnCancel() { EndDialog(kIdCancel); }

void TemplateDialog::OnHScroll(int) {}

void TemplateDialog::OnTimer(int) {}

void TemplateDialog::EndDialog(int result) { QDialog::done(result); }

void TemplateDialog::accept() { OnOK(); }

void TemplateDialog::reject() { OnCancel(); }

void TemplateDialog::timerEvent(QTimerEvent* event) {
  for (const auto& [timerId, qtId] : m_timers) {
    if (qtId == event->timerId()) {
      const int id = timerId;  // the handler may kill timers, and so this loop's map
      // A timer whose handler failed is stopped before the message shows, or
      // its next ticks would stack messages on each other.
      RunGuarded(this, [this, id] {
        try {
          OnTimer(id);
        } catch (...) {
          KillTimer(id);
          throw;
        }
      });
      return;
    }
  }
  QDialog::timerEvent(event);
}

void TemplateDialog::OnButton(int id) {
  RunGuarded(this, [this, id] {
    const auto handler = m_clickHandlers.find(id);
    if (handler != m_clickHandlers.end()) {
      handler->second();
    } else if (id == kIdOk) {
      OnOK();
    } else if (id == kIdCancel) {
      OnCancel();
    }
  });
}
