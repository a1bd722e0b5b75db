#ifndef VELLORA_PLATFORM_MESSAGE_BOX_H
#define VELLORA_PLATFORM_MESSAGE_BOX_H

#include <string>

class QWidget;

// Shows `text` (plain, UTF-8) modally over `owner`, with one OK button and
// the application's name as caption; returns when the user has read it.
// No icon: the words say whether something went wrong, and a warning sign
// on every report made users read harmless ones as failures.
void ShowMessage(QWidget* owner, const std::string& text);

#endif
