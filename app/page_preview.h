#ifndef VELLORA_APP_PAGE_PREVIEW_H
#define VELLORA_APP_PAGE_PREVIEW_H

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QImage>
#include <QSize>

#include "book/book_info.h"
#include "settings/conversion_settings.h"

// The first page of a book before and after conversion, as the preview
// window shows it. Made off the window thread: nothing here touches a
// widget.

struct PreviewRequest {
  std::string bookPath;   // a folder, or a book file (an archive or a PDF)
  bool isBookFile = false;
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
  // The settings cut the book's pages anew as one strip: `outputs` are made
  // from the strip's first page, of `stripPages`.
  bool webtoon = false;
  int stripPages = 0;
  std::vector<std::string> warnings;  // what the decoder recovered from
  // The pages the strip was joined without, as they can not be read, each
  // "name: reason", in reading order.
  std::vector<std::string> leftOut;
  // What the book's ComicInfo.xml says (InfoText), read with the page.
  std::optional<BookInfo> info;    // none: the book has no ComicInfo.xml
  std::string infoError;           // it has one that could not be read
  std::string error;               // when not empty, the preview failed and this says why
};

// Reads, decodes and converts the book's first page, with the direction
// its ComicInfo.xml gives as a run would; in webtoon mode, `before` is the
// first page as stored and `outputs` come from the first page cut from the
// strip, for which every page of the book is read. Never throws: a book
// without pages, or a page that cannot be read or converted, comes back with
// `error`, and so does a webtoon preview `superseded` ended on the way
// (kSupersededPreview).
PagePreview MakePagePreview(const PreviewRequest& request,
                            const std::function<bool()>& superseded = [] { return false; });

inline constexpr const char kSupersededPreview[] = "a newer preview was asked for";

// The captions under the two pictures, the page named without its folders:
// "page1.png: 1100 × 1560 px, 245,771 bytes" and, for output `index`,
// "600 × 800 px, 38,412 bytes as PNG", the latter with "; the strip's page 1
// of 12" in webtoon mode and "; page 1 of 2, the left half" when the page was
// split.
std::string BeforeCaption(const PagePreview& preview);
std::string AfterCaption(const PagePreview& preview, std::size_t index);

// The book's metadata in one line: "Title: …; series: … #3; reads right to
// left", or that it has no ComicInfo.xml, or why it could not be read.
std::string InfoText(const PagePreview& preview);

// The note for webtoon mode, where the two pictures are different pages.
inline constexpr const char kWebtoonPreviewNote[] =
    "Webtoon mode: the book's pages are joined into one strip and cut anew; Before is the first page as "
    "stored, After the strip's first page.";

#endif
