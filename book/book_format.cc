#include "book/book_format.h"

BookFormat BookFormatOf(const std::string& setting) {
  if (setting == "cbz") return BookFormat::kCbz;
  if (setting == "epub") return BookFormat::kEpub;
  if (setting == "kepub") return BookFormat::kKepub;
  if (setting == "azw3") return BookFormat::kAzw3;
  if (setting == "pdf") return BookFormat::kPdf;
  return BookFormat::kFolder;
}

std::string BookOutputName(const std::string& name, BookFormat format) {
  switch (format) {
    case BookFormat::kFolder:
      return name;
    case BookFormat::kCbz:
      return name + ".cbz";
    case BookFormat::kEpub:
      return name + ".epub";
    case BookFormat::kKepub:
      return name + ".kepub.epub";
    case BookFormat::kAzw3:
      return name + ".azw3";
    case BookFormat::kPdf:
      return name + ".pdf";
  }
  return name;
}
