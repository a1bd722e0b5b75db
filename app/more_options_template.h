#ifndef VELLORA_APP_MORE_OPTIONS_TEMPLATE_H
#define VELLORA_APP_MORE_OPTIONS_TEMPLATE_H

#include <string>
#include <vector>

#include "platform/dialog_template.h"

// The "More options" dialog's controls: the settings added after the
// "Settings" dialog was laid out. The buttons use kIdOk ("Apply and save")
// and kIdCancel ("Cancel") besides these.
enum MoreOptionsControlId {
  kMoreApplyButtonId = 3,
  kFormatListId = 1101,
  kDeviceListId = 1102,
  kSpreadsListId = 1103,
  kRightToLeftCheckId = 1104,
  kFourBitCheckId = 1105,
  kAllImageTypesCheckId = 1106,
  kRemoveStaleBooksCheckId = 1107,
  kLevelsListId = 1108,
  kGammaEditId = 1109,
  kTolerantTrimCheckId = 1110,
  kWebtoonCheckId = 1111,
};

// A drop-down's items, each with the value the settings file holds for it.
struct ListChoice {
  const char* value;
  const char* text;
};

// The format list: the format table's rows in its order, then "auto".
std::vector<ListChoice> FormatChoices();

inline constexpr ListChoice kLevelsChoices[] = {
    {"off", "Off: the grays as scanned"},
    {"auto", "Automatic: paper to white, ink to black"},
};

inline constexpr ListChoice kSpreadChoices[] = {
    {"rotate", "Rotate: the whole spread turned upright"},
    {"split", "Split: two portrait pages"},
    {"both", "Both: the two halves, then the whole"},
};

// The device list's first item: no device, the screen size as typed.
inline constexpr const char kNoDeviceText[] = "(none)";

// `devices`: the device list's items after "(none)": the device table's
// names with their screen sizes, in its order.
DialogTemplate MoreOptionsTemplate(const std::vector<std::string>& devices);

#endif
