#ifndef VELLORA_SOURCE_IMAGE_FILES_H
#define VELLORA_SOURCE_IMAGE_FILES_H

#include <optional>
#include <string>
#include <vector>

// Which files are pages, and how a folder's pages are listed. (The
// converted pages are named by the book writers: book/page_file.h.)

// Pages of a folder: by default only the names IsImageFileName takes; with
// `allImageTypes`, every name the page reader decodes (.jpeg, .webp, ...).
// Inside a comic archive every readable image is a page.
bool IsFolderPageName(const std::string& name, bool allImageTypes);

// True when the name's extension (from its last dot to the end, dot
// included), with A-Z lowered, is exactly ".png" or ".jpg": page.PNG and a
// file called only ".png" are pages, page.jpeg and x.png.txt are not.
bool IsImageFileName(const std::string& name);

// A folder's pages: the names (no folder) of its regular files that are
// images (links followed), in natural order. The order decides the page
// numbers. Throws nothing: a folder that cannot be listed gives its reason
// in `error` and no names.
struct ImageListing {
  std::vector<std::string> names;
  // Regular files that look like images but are not pages (page.jpeg by
  // default), in natural order: the user hears of them.
  std::vector<std::string> notPages;
  std::optional<std::string> error;
};
ImageListing ListImageFiles(const std::string& folder, bool allImageTypes = false);

#endif
