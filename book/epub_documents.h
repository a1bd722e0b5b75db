#ifndef VELLORA_BOOK_EPUB_DOCUMENTS_H
#define VELLORA_BOOK_EPUB_DOCUMENTS_H

#include <string>

#include "book/book_info.h"
#include "book/page_summary.h"

// The small documents around a fixed-layout EPUB's package document.

// META-INF/container.xml, pointing at the package document.
std::string EpubContainerXml();

// The navigation document: a table of contents with one entry, the book's
// start (the pages have no chapters to list).
std::string EpubNavDocument(const BookInfo& info);

// toc.ncx, the same table for readers older than EPUB 3; its dtb:uid must
// repeat the package's identifier.
std::string EpubNcxDocument(const BookInfo& info, const std::string& identifier);

// One page: its viewport is the page's pixel size and its body one image of
// that size (width and height attributes), so the page shows full screen at
// its own resolution; where fixed layout is ignored the style sheet fits
// the image in the screen with its aspect kept. It is in the book's language.
std::string EpubPageDocument(const BookInfo& info, const PageSummary& page, size_t index);

// The style every page links to. Kobo advises against inline styles.
std::string EpubStyleSheet();

#endif
