#include "book/book_writer.h"

#include <stdexcept>

#include "book/azw3_book.h"
#include "book/cbz_book.h"
#include "book/epub_book.h"
#include "book/folder_book_writer.h"
#include "book/mobi_book.h"
#include "book/pdf_book.h"

std::unique_ptr<BookWriter> StartBookWriter(Disk& disk, BookFormat format, const std::string& path,
                                            const std::string& folderName, const BookInfo& info,
                                            bool kindleFiles) {
  switch (format) {
    case BookFormat::kCbz:
      return std::make_unique<CbzBookWriter>(disk, path, folderName, info);
    // A kepub is the same fixed-layout EPUB under another name: the name is
    // what makes a Kobo open it in its own reader.
    case BookFormat::kEpub:
    case BookFormat::kKepub:
      return std::make_unique<EpubBookWriter>(disk, path, folderName, info);
    case BookFormat::kPdf:
      return std::make_unique<PdfBookWriter>(disk, path, folderName, info);
    case BookFormat::kAzw3:
      return std::make_unique<Azw3BookWriter>(disk, path, folderName, info);
    case BookFormat::kMobi:
      return std::make_unique<MobiBookWriter>(disk, path, folderName, info);
    case BookFormat::kFolder:
      break;
  }
  return std::make_unique<FolderBookWriter>(disk, path, folderName, kindleFiles);
}
