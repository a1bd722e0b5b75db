#include "engine/page_reader.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>

#include "engine/c_file.h"
#include "engine/jpeg_reader.h"
#include "engine/page_error.h"
#include "engine/png_reader.h"

namespace {

std::string LowerExtension(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  const std::size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string extension = path.substr(dot + 1);
  std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  });
  return extension;
}

VImage ReadAs(PageFormat format, const std::string& path) {
  return format == PageFormat::kPng ? ReadPngPage(path) : ReadJpegPage(path);
}

}  // namespace

PageFormat FormatFromExtension(const std::string& path) {
  const std::string extension = LowerExtension(path);
  if (extension == "png") return PageFormat::kPng;
  if (extension == "jpg" || extension == "jpeg" || extension == "jpe" || extension == "jfif" ||
      extension == "jif") {
    return PageFormat::kJpeg;
  }
  return PageFormat::kUnknown;
}

PageFormat FormatFromContent(const std::string& path) {
  CFile file(path, "rb");
  unsigned char head[8] = {};
  const std::size_t got = std::fread(head, 1, sizeof head, file.get());
  static const unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (got == 8 && std::equal(head, head + 8, kPng)) return PageFormat::kPng;
  if (got >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF) return PageFormat::kJpeg;
  return PageFormat::kUnknown;
}

VImage ReadPage(const std::string& path) {
  const PageFormat by_name = FormatFromExtension(path);
  if (by_name != PageFormat::kUnknown) {
    try {
      return ReadAs(by_name, path);
    } catch (const PageError&) {
      // A JPEG saved as .png (or the reverse) is common; only a file whose
      // content names the other format gets a second try.
      const PageFormat by_content = FormatFromContent(path);
      if (by_content == PageFormat::kUnknown || by_content == by_name) throw;
      return ReadAs(by_content, path);
    }
  }
  const PageFormat by_content = FormatFromContent(path);
  if (by_content == PageFormat::kUnknown) throw PageError(path, "not a PNG or JPEG image");
  return ReadAs(by_content, path);
}
