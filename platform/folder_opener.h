#ifndef VELLORA_PLATFORM_FOLDER_OPENER_H
#define VELLORA_PLATFORM_FOLDER_OPENER_H

#include <functional>
#include <string>

// How a folder is shown to the user: the desktop's file manager by
// default; a test hands in its own, so that no file manager starts. False
// when nothing could show it (no file manager on the desktop).
using FolderOpener = std::function<bool(const std::string& folder)>;

FolderOpener SystemFolderOpener();

#endif
