#ifndef VELLORA_APP_OPTIONS_TEMPLATE_H
#define VELLORA_APP_OPTIONS_TEMPLATE_H

#include "platform/dialog_template.h"

// The "Settings" dialog's controls. The buttons use kIdOk ("Apply and save")
// and kIdCancel ("Cancel") besides these. "More options..." came last, into
// free space, so every earlier control keeps its place and its tab order.
enum OptionsControlId {
  kApplyButtonId = 3,
  kLoadDefaultsButtonId = 4,
  kUsePngcrushCheckId = 1003,
  kDitherCheckId = 1004,
  kThreadsEditId = 1006,
  kRotateLandscapeCheckId = 1008,
  kColorTableEditId = 1009,
  kRemoveBlanksCheckId = 1011,
  kPreserveColorCheckId = 1012,
  kTightnessTrackbarId = 1013,
  kToleranceTrackbarId = 1014,
  kThresholdTrackbarId = 1015,
  kKindleFilesCheckId = 1016,
  kInterpolationListId = 1017,
  kCrusherOptionsEditId = 1018,
  kDeviceHeightEditId = 1019,
  kDeviceWidthEditId = 1020,
  kLandscapeOutputCheckId = 1021,
  kKeepOriginalColorsCheckId = 1022,
  kProcessorCountLabelId = 1026,
  kTightnessLabelId = 1027,
  kToleranceLabelId = 1028,
  kThresholdLabelId = 1029,
  kMoreOptionsButtonId = 1030,
};

inline constexpr const char kMoreOptionsButtonText[] = "More options...";

DialogTemplate OptionsTemplate();

#endif
