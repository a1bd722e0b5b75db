#ifndef VELLORA_ENGINE_SETTINGS_CHECK_H
#define VELLORA_ENGINE_SETTINGS_CHECK_H

#include <optional>
#include <string>

#include "engine/page_settings.h"

// What makes these settings unusable for converting pages, or nothing.
// Values outside what the options dialog offers can only come from a
// hand-edited settings file; these are the ones that would crash a run or
// silently write garbage pages. The book format is no page's business: the
// run checks it against the format table (settings/book_formats.h).
std::optional<std::string> CheckPageSettings(const PageSettings& settings);

#endif
