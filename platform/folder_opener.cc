#include "platform/folder_opener.h"

#include <QDesktopServices>
#include <QFile>
#include <QUrl>

FolderOpener SystemFolderOpener() {
  return [](const std::string& folder) {
    // The path's own bytes, whatever the locale makes of them.
    return QDesktopServices::openUrl(
        QUrl::fromLocalFile(QFile::decodeName(QByteArray::fromStdString(folder))));
  };
}
