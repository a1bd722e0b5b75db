#ifndef VELLORA_ENGINE_PAGE_GEOMETRY_H
#define VELLORA_ENGINE_PAGE_GEOMETRY_H

#include "engine/page_settings.h"

struct PageSize {
  double width = 0;
  double height = 0;
};

// The size a width x height page is scaled to for the device screen, before
// truncation: the caller truncates, and a result below 1 means the page
// cannot be shown.
PageSize ScaledPageSize(int width, int height, const PageSettings& settings);

#endif
