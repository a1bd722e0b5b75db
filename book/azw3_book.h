#ifndef VELLORA_BOOK_AZW3_BOOK_H
#define VELLORA_BOOK_AZW3_BOOK_H

#include <memory>
#include <string>
#include <vector>

#include "book/book_file.h"
#include "book/book_writer.h"
#include "book/page_spill.h"
#include "book/page_summary.h"
#include "disk/sha256.h"

// A Kindle book (.azw3): a KF8-only Palm database, fixed layout, one page
// per image at its pixel size, each image stored as its PNG bytes, read
// right to left when the book is. Built from MobileRead's descriptions of
// the PDB, MOBI, KF8 and EXTH layouts and Amazon's guidelines for
// fixed-layout comics; see azw3_metadata.h for what the book declares.
//
// The Palm header lists where every record starts before the first of them,
// and the text records come before the images, so the pages wait in a
// spill file (page_spill.h) until Finish lays the book out and writes it:
// a second write of every byte, against a book's worth of memory. The file
// is created at once, exclusively, through the Disk.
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
  PageSpill m_spill;
  std::vector<PageSummary> m_summaries;
  std::vector<std::uint64_t> m_pageSizes;
  // What makes one book differ from another, hashed into its identifiers:
  // the info from the start, each page as it comes.
  Sha256 m_content;
};

#endif
