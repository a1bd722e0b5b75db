#ifndef VELLORA_ENGINE_SETTINGS_CHECK_H
#define VELLORA_ENGINE_SETTINGS_CHECK_H

#include <optional>
#include <string>

#include "engine/page_settings.h"

// What makes these settings unusable for converting pages, or nothing.
// Values outside what the options dialog offers can only come from a
// hand-edited settings file or from code; these are the ones that would
// crash a run or silently write garbage pages. The choices (spreads, levels,
// trim) need no check: their words are read into values once, in settings/.
std::optional<std::string> CheckPageSettings(const PageSettings& settings);

#endif
