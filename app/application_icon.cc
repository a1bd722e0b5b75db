#include "app/application_icon.h"

QIcon ApplicationIcon() {
  QIcon icon;
  for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
    icon.addFile(QStringLiteral(":/icons/vellora-%1.png").arg(size), QSize(size, size));
  }
  return icon;
}
