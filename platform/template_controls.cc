#include "platform/template_controls.h"

#include <algorithm>

#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QSlider>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTreeWidget>

namespace {

constexpr int kWrappedTextFlags = Qt::TextWordWrap | Qt::TextShowMnemonic;

QString ToQString(const std::string& text) { return QString::fromStdString(text); }

QWidget* CreateEdit(const ControlTemplate& control, QWidget* parent) {
  if (control.style & kMultiLine) {
    auto* edit = new TemplateTextEdit(parent);
    edit->setPlainText(ToQString(control.text));
    edit->setVerticalScrollBarPolicy((control.style & kVerticalScroll) ? Qt::ScrollBarAlwaysOn
                                                                       : Qt::ScrollBarAsNeeded);
    // Words wrap at the box's width, so there is nothing to scroll sideways.
    edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return edit;
  }
  auto* edit = new QLineEdit(ToQString(control.text), parent);
  if (control.style & kDigitsOnly) {
    edit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
  }
  return edit;
}

QWidget* CreateTree(QWidget* parent) {
  auto* tree = new QTreeWidget(parent);
  tree->setColumnCount(1);
  tree->setHeaderHidden(true);
  tree->setRootIsDecorated(true);
  tree->setUniformRowHeights(true);
  // Long names scroll sideways instead of being cut off.
  tree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  tree->header()->setStretchLastSection(false);
  tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  return tree;
}

QWidget* CreateDropDownList(const ControlTemplate& control, QWidget* parent) {
  auto* list = new QComboBox(parent);
  for (const std::string& item : control.items) list->addItem(ToQString(item));
  list->setCurrentIndex(-1);
  return list;
}

QWidget* CreateIcon(const ControlTemplate& control, const QRect& place, QWidget* parent) {
  auto* icon = new QLabel(parent);
  const int side = std::min(place.width(), place.height());
  icon->setPixmap(QIcon(ToQString(control.text)).pixmap(side, side));
  icon->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  return icon;
}

QWidget* CreateWidget(const ControlTemplate& control, const QRect& place, QWidget* parent) {
  const QString text = ToQString(control.text);
  switch (control.kind) {
    case ControlKind::PushButton:
    case ControlKind::DefaultPushButton:
      return new TemplatePushButton(text, parent);
    case ControlKind::CheckBox:
      return new TemplateCheckBox(text, parent);
    case ControlKind::Edit:
      return CreateEdit(control, parent);
    case ControlKind::Label: {
      auto* label = new QLabel(text, parent);
      label->setTextFormat(Qt::PlainText);
      label->setWordWrap(true);
      label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      return label;
    }
    case ControlKind::GroupBox: {
      auto* group = new QGroupBox(text, parent);
      // A frame drawn around its neighbours; clicks go through to them.
      group->setAttribute(Qt::WA_TransparentForMouseEvents);
      group->setFocusPolicy(Qt::NoFocus);
      return group;
    }
    case ControlKind::Tree:
      return CreateTree(parent);
    case ControlKind::ProgressBar:
      return new ProgressControl(parent);
    case ControlKind::Trackbar:
      return new QSlider(Qt::Horizontal, parent);
    case ControlKind::DropDownList:
      return CreateDropDownList(control, parent);
    case ControlKind::Icon:
      return CreateIcon(control, place, parent);
  }
  return new QLabel(text, parent);
}

}  // namespace

void TemplatePushButton::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionButton option;
  initStyleOption(&option);
  const QString label = option.text;
  option.text.clear();
  painter.drawControl(QStyle::CE_PushButton, option);
  const QRect contents = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
  style()->drawItemText(&painter, contents, Qt::AlignCenter | kWrappedTextFlags, option.palette,
                        isEnabled(), label, QPalette::ButtonText);
}

void TemplateCheckBox::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionButton option;
  initStyleOption(&option);
  const QString label = option.text;
  option.text.clear();
  painter.drawControl(QStyle::CE_CheckBox, option);
  const QRect contents = style()->subElementRect(QStyle::SE_CheckBoxContents, &option, this);
  const int flags = Qt::AlignLeft | Qt::AlignVCenter | kWrappedTextFlags;
  style()->drawItemText(&painter, contents, flags, option.palette, isEnabled(), label,
                        QPalette::WindowText);
  if (hasFocus()) {
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    focus.rect = painter.boundingRect(contents, flags, label).adjusted(-1, 0, 1, 0) & rect();
    painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
  }
}

bool TemplateCheckBox::hitButton(const QPoint& position) const { return rect().contains(position); }

TemplateTextEdit::TemplateTextEdit(QWidget* parent) : QPlainTextEdit(parent) {
  setTabChangesFocus(true);
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
}

void TemplateTextEdit::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (enter && !(event->modifiers() & Qt::ControlModifier)) {
    event->ignore();  // on to the dialog, which clicks its default button
    return;
  }
  if (enter) {
    insertPlainText(QStringLiteral("\n"));
    return;
  }
  QPlainTextEdit::keyPressEvent(event);
}

ProgressControl::ProgressControl(QWidget* parent) : QProgressBar(parent) {
  setTextVisible(false);
  QProgressBar::setRange(0, 100);
  QProgressBar::setValue(0);
}

void ProgressControl::SetRange(int lower, int upper) {
  m_lower = lower;
  m_upper = std::max(lower, upper);
  // Qt shows a range of nothing as "busy"; an empty bar says it better.
  QProgressBar::setRange(m_lower, m_upper > m_lower ? m_upper : m_lower + 1);
  SetPos(m_position);
}

void ProgressControl::SetPos(int position) {
  m_position = std::clamp(position, m_lower, m_upper);
  QProgressBar::setValue(m_position);
}

namespace {

constexpr int kClosedListHeight = 14;

}  // namespace

QWidget* CreateTemplateControl(const ControlTemplate& control, const DialogUnits& units,
                               QWidget* parent) {
  QRect place = units.ToPixels(control.rect);
  QWidget* widget = CreateWidget(control, place, parent);
  if (control.kind == ControlKind::DropDownList) {
    // The template's height includes the opened list; closed, the box is as
    // high as its font needs, but no higher than a closed list's 14 units:
    // the style's frame does not shrink with a font made small to fit a
    // screen, and would reach into the row below.
    place.setHeight(std::min(widget->sizeHint().height(), units.ToPixelsY(kClosedListHeight)));
  }
  widget->setGeometry(place);
  if (control.style & kDisabled) widget->setEnabled(false);
  return widget;
}
