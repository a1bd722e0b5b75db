#ifndef VELLORA_APP_PAGE_PREVIEW_H
#define VELLORA_APP_PAGE_PREVIEW_H

#include <cstddef>
#include <string>
#include <vector>

#include <QImage>
#include <QSize>

#include "engine/conversion_settings.h"

// The first page of a book before and after conversion, as the preview
// window shows it. Made off the window thread: nothing here touches a
// widget.

struct PreviewRequest {
  std::string bookPath;   // a folder, or a comic archive
  bool isArchive = false;
  ConversionSettings settings;
  QSize pictureSize;      // pictures larger than this are scaled down to fit it
};

struct PagePreview {
  std::string pageName;          // the page's file, or its entry in the archive
  QImage before;                 // the page as decoded, fitted to pictureSize
  QSize beforeSize;              // its own size in pixels
  std::size_t beforeBytes = 0;   // its file's size
  QImage after;                  // the first output page, fitted to pictureSize
  QSize afterSize;
  std::size_t afterBytes = 0;    // that page written as a PNG with the settings' bit depth
  int outputPages = 0;           // 2 or 3 for a split spread
  std::vector<std::string> warnings;  // what the decoder recovered from
  std::string error;             // when not empty, the preview failed and this says why
};

// Reads, decodes and converts the book's first page. Never throws: a book
// without pages, or a page that cannot be read or converted, comes back
// with `error`.
PagePreview MakePagePreview(const PreviewRequest& request);

// The captions under the two pictures, the page named without its folders:
// "page1.png: 1100 × 1560 px,
// 245,771 bytes" and "600 × 800 px, 38,412 bytes as PNG", the latter with
// "; page 1 of 2" when the page was split.
std::string BeforeCaption(const PagePreview& preview);
std::string AfterCaption(const PagePreview& preview);

#endif
