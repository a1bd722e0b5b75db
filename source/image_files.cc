#include "source/image_files.h"

#include <algorithm>

#include <boost/filesystem/operations.hpp>

#include "engine/image_formats.h"
#include "source/natural_order.h"

namespace fs = boost::filesystem;

bool IsImageFileName(const std::string& name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos) return false;
  std::string extension = name.substr(dot);
  for (char& c : extension) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return extension == ".png" || extension == ".jpg";
}

bool IsFolderPageName(const std::string& name, bool allImageTypes) {
  return allImageTypes ? IsSupportedImageName(name) : IsImageFileName(name);
}

ImageListing ListImageFiles(const std::string& folder, bool allImageTypes) {
  ImageListing listing;
  boost::system::error_code error;
  fs::directory_iterator entry(folder, error);
  for (; !error && entry != fs::directory_iterator(); entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    const bool page = IsFolderPageName(name, allImageTypes);
    if (!page && !LooksLikeImageName(name)) continue;
    boost::system::error_code statusError;
    if (!fs::is_regular_file(entry->status(statusError))) continue;
    (page ? listing.names : listing.notPages).push_back(name);
  }
  if (error) {
    listing.names.clear();
    listing.notPages.clear();
    listing.error = error.message();
    return listing;
  }
  std::sort(listing.names.begin(), listing.names.end(), NaturalLess);
  std::sort(listing.notPages.begin(), listing.notPages.end(), NaturalLess);
  return listing;
}
