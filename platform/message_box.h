#ifndef VELLORA_PLATFORM_MESSAGE_BOX_H
#define VELLORA_PLATFORM_MESSAGE_BOX_H

#include <functional>
#include <string>

class QWidget;

// Shows `text` (plain, UTF-8) modally over `owner`, with one OK button and
// the application's name as caption; returns when the user has read it.
// No icon: the words say whether something went wrong, and a warning sign
// on every report made users read harmless ones as failures.
void ShowMessage(QWidget* owner, const std::string& text);

// A second button beside OK: its text, and what clicking it does (the box
// closes as well).
struct MessageAction {
  std::string text;
  std::function<void()> run;
};

// ShowMessage with `action`'s button too.
void ShowMessage(QWidget* owner, const std::string& text, MessageAction action);

// The same box without holding anything up: it shows and returns at once,
// and goes when it is closed or `owner` does. The box, to close it sooner.
QWidget* ShowNotice(QWidget* owner, const std::string& text, MessageAction action);

#endif
