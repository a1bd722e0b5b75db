#ifndef VELLORA_BOOK_BOOK_PAGE_H
#define VELLORA_BOOK_BOOK_PAGE_H

#include <string>

// A finished PNG page on disk. A book lists its pages in reading order.
struct BookPage {
  std::string file;
  int width = 0;
  int height = 0;
};

#endif
