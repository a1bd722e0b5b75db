// libFuzzer target: listing and reading a PDF book from arbitrary bytes, in
// memory, rendering on a small screen. Beyond "no crash, no leak", it checks
// what callers rely on: the reader agrees with the listing, every page says
// why it failed or has bytes (a JPEG's) or pixels (anything else), within
// the page limits, named by its number with the extension of what it was.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/page_limits.h"
#include "source/archive_limits.h"
#include "source/pdf_source.h"

namespace {

void Require(bool holds, const char* property) {
  if (holds) return;
  std::fprintf(stderr, "PDF source property broken: %s\n", property);
  std::abort();
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const PdfInput input = PdfInput::Memory(data, size, "fuzz.pdf");
  const PdfListing listing = ListPdf(input);
  Require(listing.error || listing.pageCount > 0, "a book without error has pages");
  Require(!listing.error || listing.pageCount == 0, "a failed book has no pages");
  Require(listing.pageCount <= kMaxArchiveEntries, "pages within the entry limit");
  PdfPageReader reader(input, {40, 60});
  Require(reader.Error().has_value() || reader.PageCount() == listing.pageCount,
          "the reader sees the listed pages");
  // Enough pages to reach the renderer and the extractor, not so many that
  // one input takes seconds.
  for (int index = 0; index < listing.pageCount && index < 4; ++index) {
    const PdfPage page = reader.Read(index);
    Require(page.entry.rfind(PdfPageEntry(index, ""), 0) == 0, "a page is named by its number");
    if (page.error) {
      Require(page.bytes.empty() && page.image.is_empty(), "a failed page has no bytes");
      continue;
    }
    Require(EndsWith(page.entry, ".jpg") || EndsWith(page.entry, ".png"), "a page names its decoder");
    const bool jpeg = EndsWith(page.entry, ".jpg");
    Require(jpeg ? !page.bytes.empty() && page.image.is_empty()
                 : page.bytes.empty() && !page.image.is_empty(),
            "a JPEG page has bytes, any other its pixels");
    Require(page.bytes.size() <= kMaxPageBytes, "a page within the page limit");
    Require(!ExceedsPageLimit(static_cast<std::uint64_t>(page.image.width()),
                              static_cast<std::uint64_t>(page.image.height())),
            "a page within the pixel limit");
  }
  return 0;
}
