#ifndef VELLORA_BOOK_CBZ_BOOK_H
#define VELLORA_BOOK_CBZ_BOOK_H

#include <string>
#include <vector>

#include "book/book_writer.h"
#include "book/page_summary.h"
#include "book/zip_writer.h"

// A comic book archive: the pages stored uncompressed (PNG is compressed
// already) as 000000.png, 000001.png, ... in reading order, each written as
// it comes, then ComicInfo.xml, which needs every page's size. The same
// input gives the same bytes.
class CbzBookWriter final : public BookWriter {
 public:
  CbzBookWriter(Disk& disk, const std::string& path, const std::string& folderName,
                const BookInfo& info);
  void AddPage(const BookPage& page) override;
  BookContent Finish() override;

 private:
  ZipWriter m_zip;
  std::string m_folderName;
  BookInfo m_info;
  std::vector<PageSummary> m_pages;
};

#endif
