#ifndef VELLORA_PLATFORM_MESSAGE_BOX_H
#define VELLORA_PLATFORM_MESSAGE_BOX_H

#include <string>

class QWidget;

enum class MessageIcon { None, Information, Warning };

// Shows `text` (plain, UTF-8) modally over `owner`, with one OK button and
// the application's name as caption; returns when the user has read it.
void ShowMessage(QWidget* owner, const std::string& text, MessageIcon icon = MessageIcon::None);

#endif
