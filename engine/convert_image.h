#ifndef VELLORA_ENGINE_CONVERT_IMAGE_H
#define VELLORA_ENGINE_CONVERT_IMAGE_H

#include <string>
#include <vector>

#include "engine/cimg_config.h"
#include "engine/page_settings.h"

// Turns one page as loaded into its device-ready output pages, in reading
// order: one, or two or three for a spread that is split. Throws PageError
// naming inputPath. Safe to call from several threads at once.
std::vector<VImage> ConvertPageImage(const PageSettings& settings, const VImage& palette,
                                     VImage page, const std::string& inputPath);

// The palette image every page of a run is mapped onto: one pixel per entry
// of targetPixels, in list order, each narrowed to a byte.
VImage BuildPalette(const std::vector<int>& targetPixels);

#endif
