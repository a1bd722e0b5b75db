#ifndef VELLORA_BOOK_EPUB_IDENTIFIER_H
#define VELLORA_BOOK_EPUB_IDENTIFIER_H

#include <string>
#include <vector>

#include "book/book_info.h"
#include "book/book_page.h"

// "urn:uuid:..." naming this book: a name-based (SHA-1, version 5) UUID of
// the title and every page's size and content checksum. A rebuild of the
// same book keeps its identifier, so a reader's library treats it as the same
// book; two different volumes get different ones even under one title.
// Reads every page; throws std::runtime_error like ReadPageFile.
std::string EpubIdentifier(const BookInfo& info, const std::vector<BookPage>& pages);

#endif
