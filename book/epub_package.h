#ifndef VELLORA_BOOK_EPUB_PACKAGE_H
#define VELLORA_BOOK_EPUB_PACKAGE_H

#include <string>
#include <vector>

#include "book/book_info.h"
#include "book/page_summary.h"

// Where the parts of a fixed-layout EPUB live inside the archive. The
// package document sits in OEBPS/, and every other path here is relative to it.
namespace epub_paths {
constexpr const char* kPackage = "OEBPS/content.opf";
constexpr const char* kFolder = "OEBPS/";
constexpr const char* kNav = "nav.xhtml";
constexpr const char* kNcx = "toc.ncx";
constexpr const char* kStyle = "page.css";
std::string PageDocument(size_t index);  // "pages/000000.xhtml"
std::string PageImage(size_t index);     // "images/000000.png"
}  // namespace epub_paths

// The language of the text we write ourselves ("Page 1"), and of a book
// whose source does not state one.
constexpr const char* kEpubLanguage = "en";

// The book's language: the source's LanguageISO when it is a well-formed
// language tag ("ja", "pt-BR"), else kEpubLanguage.
std::string EpubLanguage(const BookInfo& info);

// The title as shown: epubcheck rejects an empty dc:title.
std::string EpubTitle(const BookInfo& info);

// The package document (content.opf) of a pre-paginated EPUB 3 book, one
// spine item per page, the first page's image as cover.
//
// Besides the EPUB 3 fixed-layout properties, it carries what the e-readers
// we write for read:
// - EPUB 3 (W3C EPUB Fixed Layout): rendition:layout pre-paginated,
//   rendition:spread none (an e-ink screen shows one page at a time),
//   rendition:orientation, spine page-progression-direction. Kobo's EPUB
//   guidelines ("Kobo EPUB Guidelines", Kobo Labs: "Fixed Layout", "Right to
//   Left Page and Text Direction") read these, at book level only.
// - Kobo's guidelines, "Cover Images": the OPF 2 <meta name="cover"> beside
//   the cover-image property; each page an XHTML file holding one <img>
//   (their image-based fixed-layout reader takes exactly that shape).
// - Amazon's Kindle Publishing Guidelines, fixed-layout metadata:
//   fixed-layout true, original-resolution (the largest page), book-type
//   comic (opens the book in the Kindle's comic reader), primary-writing-mode
//   horizontal-rl for right-to-left books (else horizontal-lr), and
//   orientation-lock. These are OPF 2 style <meta name> entries, which
//   EPUB 3 still allows and epubcheck accepts.
// - A toc.ncx besides the nav document, for readers older than EPUB 3.
// - What the source's ComicInfo states: dc:creator for each name (a
//   comma-separated field names several), its roles as MARC relators
//   refining it; dc:date, dc:description, dc:publisher, dc:subject for each
//   genre and tag; the series as an EPUB 3 collection (belongs-to-collection,
//   collection-type series, group-position) and as calibre's OPF 2
//   calibre:series and calibre:series_index, which Kobo, KOReader and
//   calibre read.
// `modified` is fixed so the same book gives the same bytes.
std::string EpubPackageDocument(const BookInfo& info, const std::vector<PageSummary>& pages,
                                const std::string& identifier);

#endif
