#ifndef VELLORA_APP_APPLICATION_ICON_H
#define VELLORA_APP_APPLICATION_ICON_H

#include <QIcon>

// Vellora's own icon, in every size it is drawn in, from the program's
// resources.
QIcon ApplicationIcon();

// One of those pictures, for a template's icon control.
inline constexpr const char kLargeIconResource[] = ":/icons/vellora-128.png";

#endif
