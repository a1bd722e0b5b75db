#ifndef VELLORA_APP_OPTIONS_VALUES_H
#define VELLORA_APP_OPTIONS_VALUES_H

#include <string>
#include <vector>

#include "settings/conversion_settings.h"

// How the settings dialog writes values into its controls and reads them
// back, where that is more than a check box or a trackbar.

// The colour table as the dialog shows it: each level's gray colour as six
// upper-case hex digits (17 gives 111111), joined by ", ". Only a level's
// low 8 bits count.
std::string DialogColorTableText(const std::vector<int>& levels);

// The number the text starts with: its leading decimal digits, 0 when there
// are none; too many digits for an int give the largest int.
int LeadingNumber(const std::string& text);

// The threads box: its leading number, and at least 1.
int ThreadCountFromText(const std::string& text);

// "Load defaults": the fields the settings dialog shows back at their
// defaults (the threads at `threads`), the later ones, which "More options"
// shows, left alone. A device whose screen that changes is no longer set.
void ResetSettingsDialogFields(ConversionSettings& settings, int threads);

#endif
