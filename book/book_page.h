#ifndef VELLORA_BOOK_BOOK_PAGE_H
#define VELLORA_BOOK_BOOK_PAGE_H

#include <optional>
#include <string>

#include "engine/png_layout.h"

// A finished PNG page, in memory: its encoded bytes and pixel size. A book
// takes its pages in reading order.
struct BookPage {
  std::string bytes;
  int width = 0;
  int height = 0;
  // The page's file number in a folder book, where a page that failed keeps
  // its number free (000000.png, 000002.png); -1: the one after the last
  // page given. Book files number their entries by reading order alone.
  int number = -1;
  // How the bytes are laid out, as the PNG writer that made them said:
  // nothing when they have changed since (pngcrush rewrites a page in its
  // own way), and a writer that needs to know reads the PNG itself.
  std::optional<PngPageLayout> layout;
  // A split spread's halves: 1 for the half read first, 2 for the other;
  // 0 for any other page.
  int spreadHalf = 0;
};

#endif
