#ifndef VELLORA_BOOK_MOBI_TEXT_H
#define VELLORA_BOOK_MOBI_TEXT_H

#include <cstdint>
#include <string>
#include <vector>

#include "book/azw3_index.h"

// The text side of a dual Kindle book (.mobi), as MobileRead's MOBI, KF8,
// TBS and index pages describe it and KindleUnpack and libmobi read it.

// Where one page's part of a book's text lies, in bytes from its start.
struct TextSpan {
  std::uint32_t start = 0;
  std::uint32_t length = 0;
};

// The MOBI 6 (KF7) text: one HTML document, each page an image of the
// shared image records (recindex counts from 1) and a page break.
struct Kf7Text {
  std::string text;
  std::vector<TextSpan> pages;
};
Kf7Text Kf7PageText(std::size_t pageCount);

// The text cut into records of 4096 bytes (the last shorter), each followed
// by its trailing entries: the multibyte entry (the text is ASCII, so no
// character runs on into the next record) and then the TBS entry naming
// the navigation entry (one per page, `pages`) the record starts in.
// The extra data flags that say so are kTrailingEntries.
std::vector<std::string> TextRecords(const std::string& text, const std::vector<TextSpan>& pages);
constexpr std::uint32_t kTrailingEntries = 0x3;

// The NCX index: one entry per page, labelled "Page 1", "Page 2"..., at
// depth 0. The KF7 one points at the page's place in the KF7 text; the KF8
// one also at its fragment (pos:fid: fragment i, offset 0).
std::vector<std::string> Kf7NcxRecords(const std::vector<TextSpan>& pages);
std::vector<std::string> Kf8NcxRecords(const std::vector<TextSpan>& pages);

#endif
