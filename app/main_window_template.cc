#include "app/main_window_template.h"

DialogTemplate MainWindowTemplate() {
  using K = ControlKind;
  DialogTemplate dialog;
  dialog.caption = "Vellora v0.31";
  dialog.width = 429;
  dialog.height = 291;
  dialog.minimizeBox = true;
  dialog.controls = {
      // No default button: Enter anywhere in the window must not end the
      // program with its unticked folders and unsaved settings.
      {kIdOk, K::PushButton, "Exit", {371, 249, 50, 14}},
      {kFolderTreeId, K::Tree, "", {14, 42, 135, 183}},
      {kAddDirectoryButtonId, K::PushButton, "Add directory", {14, 21, 50, 14}},
      {kConvertButtonId, K::PushButton, "Convert", {15, 240, 62, 28}},
      {kNoControlId, K::Label, kInstructionText, {162, 7, 252, 51}},
      {kNoControlId, K::Label, "Made with CImg, libpng, libjpeg, zlib, Boost and Qt.",
       {234, 264, 187, 20}},
      {kCustomOutputCheckId, K::CheckBox, "Custom output folder", {18, 270, 84, 16}},
      {kOptionsButtonId, K::PushButton, "Options", {100, 241, 62, 28}},
      {kProgressBarId, K::ProgressBar, "", {171, 77, 224, 13}},
      {kNoControlId, K::Label, "Processed:", {170, 95, 36, 8}},
      {kNoControlId, K::GroupBox, "Progress", {162, 63, 241, 64}},
      {kProcessedLabelId, K::Label, "0/0", {208, 95, 72, 8}},
      // As wide as the bar above it: the run's texts ("Crushing 1234 images,
      // please wait!") run longer than the 112 units the layout once gave them.
      {kStatusLabelId, K::Label, "", {170, 105, 224, 8}},
  };
  return dialog;
}
