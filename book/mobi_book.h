#ifndef VELLORA_BOOK_MOBI_BOOK_H
#define VELLORA_BOOK_MOBI_BOOK_H

#include <cstdint>
#include <string>
#include <vector>

#include "book/book_file.h"
#include "book/book_writer.h"
#include "book/page_spill.h"
#include "book/page_summary.h"
#include "disk/sha256.h"

// A Kindle book as Amazon's own tools lay one out (.mobi): one Palm
// database holding a MOBI 6 (KF7) part for old readers, a BOUNDARY record,
// and a KF8 part, fixed layout, the two parts sharing the image records
// (MobileRead's PDB, MOBI, KF8 and EXTH pages; KindleUnpack's reading of
// such books). Device reports have a Kindle give a library cover and open
// this layout where a KF8-only file fails on one or the other.
//
// Like the AZW3 writer it keeps the pages in a spill file until Finish, as
// the Palm header lists every record before the first; the same pages and
// info give the same bytes.
//
// Each image record holds the page as a JPEG of at most 127 KiB (a Kindle's
// reader closes a book with a larger one, by device reports); the page's
// exact PNG goes into the HD container at the end (mobi_container.h),
// which Kindles with HD support show instead.
class MobiBookWriter final : public BookWriter {
 public:
  MobiBookWriter(Disk& disk, const std::string& path, const std::string& folderName,
                 const BookInfo& info);

  void AddPage(const BookPage& page) override;
  BookContent Finish() override;

 private:
  BookFile m_file;
  std::string m_folderName;
  BookInfo m_info;
  PageSpill m_spill;
  std::vector<PageSummary> m_summaries;
  // Each page's stand-in (its image record) and its PNG (its CRES record)
  // as they lie in the spill.
  std::vector<PageSpill::Piece> m_images;
  std::vector<PageSpill::Piece> m_hdImages;
  std::string m_thumbnail;
  std::vector<int> m_spreadHalves;
  Sha256 m_content;
};

#endif
