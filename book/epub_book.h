#ifndef VELLORA_BOOK_EPUB_BOOK_H
#define VELLORA_BOOK_EPUB_BOOK_H

#include <string>
#include <vector>

#include "book/book_info.h"
#include "book/book_page.h"

// Writes a fixed-layout (pre-paginated) EPUB 3 book to `path` (created; an
// existing file is an error): one page per screen at the page's own pixel
// size, the first page as cover, right-to-left page turns for manga. Pages are
// stored uncompressed; what the file holds and why is told in epub_package.h.
// The same input gives the same bytes. Throws std::runtime_error naming the
// cause in the system's words, after removing the partial file.
void WriteEpubBook(const std::string& path, const BookInfo& info,
                   const std::vector<BookPage>& pages);

#endif
