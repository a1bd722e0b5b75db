#ifndef VELLORA_ENGINE_IMAGE_FORMATS_H
#define VELLORA_ENGINE_IMAGE_FORMATS_H

#include <string>

// The extension of a file or archive entry name, in lower case, without the
// dot; empty when the last part of the name has none.
std::string LowerExtension(const std::string& name);

// Names the page reader decodes, by extension (case does not matter):
// .png, .jpg .jpeg .jpe .jfif .jif, .webp, .gif, .bmp, .tif .tiff.
bool IsSupportedImageName(const std::string& name);

// The names above and those of other common image formats (.heic, .avif,
// .jxl, .psd, .svg...): a file that looks like an image but was not
// converted is worth telling the user about, a .txt or .nfo is not.
bool LooksLikeImageName(const std::string& name);

#endif
