#ifndef VELLORA_BOOK_CBZ_BOOK_H
#define VELLORA_BOOK_CBZ_BOOK_H

#include <string>
#include <vector>

#include "book/book_info.h"
#include "book/book_page.h"

// Writes a comic book archive to `path` (created; an existing file is an
// error): ComicInfo.xml, then the pages stored uncompressed (PNG is
// compressed already) as 000000.png, 000001.png, ... in reading order.
// The same input gives the same bytes. Throws std::runtime_error naming the
// cause in the system's words, after removing the partial file.
void WriteCbzBook(const std::string& path, const BookInfo& info,
                  const std::vector<BookPage>& pages);

#endif
