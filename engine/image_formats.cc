#include "engine/image_formats.h"

#include <algorithm>
#include <string>

#include "engine/page_reader.h"

std::string LowerExtension(const std::string& name) {
  const std::size_t slash = name.find_last_of("/\\");
  const std::size_t dot = name.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string extension = name.substr(dot + 1);
  std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  });
  return extension;
}

bool IsSupportedImageName(const std::string& name) {
  return FormatFromExtension(name) != PageFormat::kUnknown;
}

bool LooksLikeImageName(const std::string& name) {
  if (IsSupportedImageName(name)) return true;
  static const char* const kOtherImages[] = {
      "dib", "heic", "heif", "avif", "jxl", "jp2", "j2k", "jpf", "jpx", "jpm", "psd", "psb", "ico", "cur",
      "svg",  "svgz", "pcx",  "tga", "xcf", "pbm", "pgm", "ppm", "pnm", "pam", "apng", "jng", "mng",
      "exr",  "hdr",  "dds",  "dng", "raw", "cr2", "cr3", "nef", "arw", "orf", "rw2", "raf", "wbmp",
      "xbm",  "xpm",  "djvu", "emf", "wmf", "qoi", "jxr", "wdp", "hdp"};
  const std::string extension = LowerExtension(name);
  return std::any_of(std::begin(kOtherImages), std::end(kOtherImages),
                     [&](const char* known) { return extension == known; });
}
