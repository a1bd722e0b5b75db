#include "app/more_options_template.h"

#include "settings/book_formats.h"

namespace {

template <typename Choices>
std::vector<std::string> Texts(const Choices& choices) {
  std::vector<std::string> texts;
  for (const ListChoice& choice : choices) texts.emplace_back(choice.text);
  return texts;
}

}  // namespace

std::vector<ListChoice> FormatChoices() {
  std::vector<ListChoice> choices;
  for (const BookFormatRow& row : BookFormats()) choices.push_back({row.id, row.label});
  choices.push_back({kAutoFormat, kAutoFormatLabel});
  return choices;
}

DialogTemplate MoreOptionsTemplate(const std::vector<std::string>& devices) {
  using K = ControlKind;
  std::vector<std::string> deviceItems{kNoDeviceText};
  deviceItems.insert(deviceItems.end(), devices.begin(), devices.end());

  DialogTemplate dialog;
  dialog.caption = "More options";
  dialog.width = 272;
  dialog.height = 244;
  dialog.controls = {
      {kNoControlId, K::Label, "Output format:", {8, 12, 72, 8}},
      {kFormatListId, K::DropDownList, "", {84, 10, 180, 60}, kPlain, Texts(FormatChoices())},
      {kNoControlId, K::Label, "Device:", {8, 30, 72, 8}},
      {kDeviceListId, K::DropDownList, "", {84, 28, 180, 120}, kPlain, deviceItems},
      {kNoControlId, K::Label,
       "A device sets the screen size in Settings, and keeps colour for a colour screen.",
       {84, 44, 180, 16}},
      {kNoControlId, K::Label, "Double-page spreads:", {8, 66, 72, 8}},
      {kSpreadsListId, K::DropDownList, "", {84, 64, 180, 60}, kPlain, Texts(kSpreadChoices)},
      {kNoControlId, K::Label, "Levels:", {8, 84, 72, 8}},
      {kLevelsListId, K::DropDownList, "", {84, 82, 180, 40}, kPlain, Texts(kLevelsChoices)},
      {kNoControlId, K::Label, "Gamma:", {8, 102, 72, 8}},
      {kGammaEditId, K::Edit, "", {84, 100, 30, 12}},
      {kNoControlId, K::Label, "0.1 to 10: above 1 lightens the mid grays, below 1 darkens them",
       {120, 100, 144, 16}},
      {kRightToLeftCheckId, K::CheckBox, "Right to left (manga): a split spread gives its right half first",
       {8, 120, 256, 10}},
      {kFourBitCheckId, K::CheckBox, "4-bit pages: smaller files, for 16 gray levels or fewer",
       {8, 134, 256, 10}},
      {kAllImageTypesCheckId, K::CheckBox,
       "All image types in folders (WebP, GIF, BMP and TIFF pages too)", {8, 148, 256, 10}},
      {kTolerantTrimCheckId, K::CheckBox,
       "Tolerant trimming: blank removal sees through specks and scanner marks",
       {8, 162, 256, 10}},
      {kWebtoonCheckId, K::CheckBox,
       "Webtoon: the pages are one long strip, cut anew between panels", {8, 176, 256, 10}},
      {kRemoveStaleBooksCheckId, K::CheckBox, "Remove stale books", {8, 190, 256, 10}},
      // The size of the Settings dialog's buttons, so the two look alike.
      {kIdOk, K::DefaultPushButton, "Apply and save", {126, 212, 42, 24}},
      {kMoreApplyButtonId, K::PushButton, "Apply", {174, 212, 42, 24}},
      {kIdCancel, K::PushButton, "Cancel", {222, 212, 42, 24}},
  };
  return dialog;
}
