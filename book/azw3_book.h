#ifndef VELLORA_BOOK_AZW3_BOOK_H
#define VELLORA_BOOK_AZW3_BOOK_H

#include <memory>
#include <string>
#include <vector>

#include "book/book_file.h"
#include "book/book_writer.h"

// A Kindle book (.azw3): a KF8-only Palm database, fixed layout, one page
// per image at its pixel size, each image stored as its PNG bytes, read
// right to left when the book is. Built from MobileRead's descriptions of
// the PDB, MOBI, KF8 and EXTH layouts and Amazon's guidelines for
// fixed-layout comics; see azw3_metadata.h for what the book declares.
//
// The Palm header lists where every record starts before the first of them,
// and the text records come before the images, so the pages are held in
// memory until Finish lays the book out and writes it (a book's PNG pages
// are a few hundred KiB each; a spill file would cost a second write of
// every byte). The file is created at once, exclusively, through the Disk.
// The same pages and info give the same bytes: no clock, and the book's
// identifiers come from a hash of its content.
class Azw3BookWriter final : public BookWriter {
 public:
  Azw3BookWriter(Disk& disk, const std::string& path, const std::string& folderName,
                 const BookInfo& info);

  void AddPage(const BookPage& page) override;
  BookContent Finish() override;

 private:
  BookFile m_file;
  std::string m_folderName;
  BookInfo m_info;
  std::vector<BookPage> m_pages;
};

#endif
