#ifndef VELLORA_APP_PAGE_PREVIEW_H
#define VELLORA_APP_PAGE_PREVIEW_H

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <QImage>
#include <QSize>

#include "book/book_info.h"
#include "engine/conversion_settings.h"

// The first page of a book before and after conversion, as the preview
// window shows it. Made off the window thread: nothing here touches a
// widget.

struct PreviewRequest {
  std::string bookPath;   // a folder, or a comic archive
  bool isArchive = false;
  ConversionSettings settings;
  QSize pictureSize;      // the fitted pictures are scaled down to fit this
};

// A picture twice over: fitted to the request's pictureSize for "fit", and
// as it is for "1:1".
struct PreviewPicture {
  QImage fitted;
  QImage full;
  QSize size;              // its own size in pixels
  std::size_t bytes = 0;   // before: the file's size; after: written as a PNG
};

struct PagePreview {
  std::string pageName;            // the page's file, or its entry in the archive
  PreviewPicture before;           // the page as decoded
  std::vector<PreviewPicture> outputs;  // what the conversion made of it, in reading order
  // The halves of a split spread in reading order; so the caption can say
  // which half each is.
  bool rightToLeft = false;
  bool webtoon = false;            // the settings cut a strip anew: see AfterCaption
  std::vector<std::string> warnings;  // what the decoder recovered from
  // What the book's ComicInfo.xml says (InfoText), read with the page.
  std::optional<BookInfo> info;    // none: the book has no ComicInfo.xml
  std::string infoError;           // it has one that could not be read
  std::string error;               // when not empty, the preview failed and this says why
};

// Reads, decodes and converts the book's first page, with the direction
// its ComicInfo.xml gives as a run would. Never throws: a book without
// pages, or a page that cannot be read or converted, comes back with
// `error`.
PagePreview MakePagePreview(const PreviewRequest& request);

// The captions under the two pictures, the page named without its folders:
// "page1.png: 1100 × 1560 px, 245,771 bytes" and, for output `index`,
// "600 × 800 px, 38,412 bytes as PNG", the latter with "; page 1 of 2, the
// left half" when the page was split.
std::string BeforeCaption(const PagePreview& preview);
std::string AfterCaption(const PagePreview& preview, std::size_t index);

// The book's metadata in one line: "Title: …; series: … #3; reads right to
// left", or that it has no ComicInfo.xml, or why it could not be read.
std::string InfoText(const PagePreview& preview);

// The note for webtoon mode, where the preview shows the first page as
// stored and not the strip's first cut page.
inline constexpr const char kWebtoonPreviewNote[] =
    "Webtoon mode: the strip is cut into pages when converting; this shows the first page as stored.";

#endif
