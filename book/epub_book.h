#ifndef VELLORA_BOOK_EPUB_BOOK_H
#define VELLORA_BOOK_EPUB_BOOK_H

#include <string>
#include <vector>

#include "book/book_writer.h"
#include "book/epub_identifier.h"
#include "book/page_summary.h"
#include "book/zip_writer.h"

// A fixed-layout (pre-paginated) EPUB 3 book, for both the epub and the
// kepub format: one page per screen at the page's own pixel size, the first
// page as cover, right-to-left page turns for manga. Pages are stored
// uncompressed; what the file holds and why is told in epub_package.h.
//
// The mimetype comes first, then each page's document and image as the page
// comes, then the documents that list every page. The same input gives the
// same bytes.
class EpubBookWriter final : public BookWriter {
 public:
  EpubBookWriter(Disk& disk, const std::string& path, const std::string& folderName,
                 const BookInfo& info);
  void AddPage(const BookPage& page) override;
  BookContent Finish() override;

 private:
  ZipWriter m_zip;
  std::string m_folderName;
  BookInfo m_info;
  EpubIdentifier m_identifier;
  std::vector<PageSummary> m_pages;
};

#endif
