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

// Turns one source page (PNG or JPEG) into one device-ready PNG at
// outputPath (the first output page, for a split spread). Throws an exception derived from std::exception whose
// message names the file and what went wrong; on any failure no file is
// left at outputPath. Safe to call from several threads at once.
void ConvertImage(const PageSettings& settings, const VImage& palette,
                  const std::string& inputPath, const std::string& outputPath);

// The palette image every page of a run is mapped onto: one pixel per entry
// of targetPixels, in list order, each narrowed to a byte.
VImage BuildPalette(const std::vector<int>& targetPixels);

#endif
