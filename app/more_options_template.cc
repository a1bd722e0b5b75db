#include "app/more_options_template.h"

namespace {

template <std::size_t N>
std::vector<std::string> Texts(const ListChoice (&choices)[N]) {
  std::vector<std::string> texts;
  for (const ListChoice& choice : choices) texts.emplace_back(choice.text);
  return texts;
}

}  // namespace

DialogTemplate MoreOptionsTemplate(const std::vector<std::string>& devices) {
  using K = ControlKind;
  std::vector<std::string> deviceItems{kNoDeviceText};
  deviceItems.insert(deviceItems.end(), devices.begin(), devices.end());

  DialogTemplate dialog;
  dialog.caption = "More options";
  dialog.width = 272;
  dialog.height = 170;
  dialog.controls = {
      {kNoControlId, K::Label, "Output format:", {8, 12, 72, 8}},
      {kFormatListId, K::DropDownList, "", {84, 10, 180, 60}, kPlain, Texts(kFormatChoices)},
      {kNoControlId, K::Label, "Device:", {8, 30, 72, 8}},
      {kDeviceListId, K::DropDownList, "", {84, 28, 180, 120}, kPlain, deviceItems},
      {kNoControlId, K::Label,
       "A device sets the screen size in Settings, and keeps colour for a colour screen.",
       {84, 44, 180, 16}},
      {kNoControlId, K::Label, "Double-page spreads:", {8, 66, 72, 8}},
      {kSpreadsListId, K::DropDownList, "", {84, 64, 180, 60}, kPlain, Texts(kSpreadChoices)},
      {kRightToLeftCheckId, K::CheckBox, "Right to left (manga): a split spread gives its right half first",
       {8, 84, 256, 10}},
      {kFourBitCheckId, K::CheckBox, "4-bit pages: smaller files, for 16 gray levels or fewer",
       {8, 98, 256, 10}},
      {kAllImageTypesCheckId, K::CheckBox,
       "All image types in folders (WebP, GIF, BMP and TIFF pages too)", {8, 112, 256, 10}},
      {kRemoveStaleBooksCheckId, K::CheckBox, "Remove stale books", {8, 126, 256, 10}},
      {kIdOk, K::DefaultPushButton, "Apply and save", {110, 144, 50, 18}},
      {kMoreApplyButtonId, K::PushButton, "Apply", {164, 144, 46, 18}},
      {kIdCancel, K::PushButton, "Cancel", {214, 144, 50, 18}},
  };
  return dialog;
}
