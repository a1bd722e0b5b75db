#ifndef VELLORA_BOOK_BOOK_INFO_H
#define VELLORA_BOOK_BOOK_INFO_H

#include <string>

// What a book says about itself besides its pages.
struct BookInfo {
  std::string title;
  bool rightToLeft = false;    // manga: the reader turns pages leftwards
  bool blackAndWhite = true;
};

#endif
