#ifndef VELLORA_APP_MAIN_WINDOW_TEMPLATE_H
#define VELLORA_APP_MAIN_WINDOW_TEMPLATE_H

#include "platform/dialog_template.h"

// The main window's controls; "Exit" is kIdOk.
enum MainWindowControlId {
  kFolderTreeId = 1000,
  kAddDirectoryButtonId = 1001,
  kConvertButtonId = 1002,
  kCustomOutputCheckId = 1009,
  kOptionsButtonId = 1013,
  kProgressBarId = 1023,
  kProcessedLabelId = 1024,
  kStatusLabelId = 1025,
};

// The product's name, as its message boxes are captioned; the program file
// is spelled in lower case on Linux, so its name is no caption.
inline constexpr const char kApplicationName[] = "Vellora";

inline constexpr const char kInstructionText[] =
    "Instructions:\nAdd (only one) directory and program will find and process ALL "
    "subdirectories. \n To eliminate a folder from processing just uncheck it. \n\n To select a "
    "new folder please close and open the program for now :)";

DialogTemplate MainWindowTemplate();

#endif
