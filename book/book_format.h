#ifndef VELLORA_BOOK_BOOK_FORMAT_H
#define VELLORA_BOOK_BOOK_FORMAT_H

#include <string>

// What the run makes of each book: a folder of pages, or one book file.
enum class BookFormat { kFolder, kCbz, kEpub, kKepub, kAzw3, kPdf };

// The `format` setting's value ("folder", "cbz", "epub", "kepub", "azw3",
// "pdf").
BookFormat BookFormatOf(const std::string& setting);

// The name a book of that format takes in the output root: "Vol 1",
// "Vol 1.cbz", "Vol 1.epub", "Vol 1.kepub.epub", "Vol 1.azw3", "Vol 1.pdf".
std::string BookOutputName(const std::string& name, BookFormat format);

#endif
