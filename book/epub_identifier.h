#ifndef VELLORA_BOOK_EPUB_IDENTIFIER_H
#define VELLORA_BOOK_EPUB_IDENTIFIER_H

#include <string>

#include "book/book_info.h"
#include "book/book_page.h"

// "urn:uuid:..." naming this book: a name-based (SHA-1, version 5) UUID of
// the title and every page's pixel size, byte size and CRC-32. A rebuild of
// the same book keeps its identifier, so a reader's library treats it as the
// same book; two different volumes get different ones even under one title.
// Taken in page by page as the pages are written, so no page is read twice.
class EpubIdentifier {
 public:
  explicit EpubIdentifier(const BookInfo& info);
  void AddPage(const BookPage& page);
  std::string Value() const;

 private:
  std::string m_name;  // what the UUID is made from: a short line per page
};

#endif
