#ifndef VELLORA_BOOK_PAGE_SPILL_H
#define VELLORA_BOOK_PAGE_SPILL_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "disk/disk.h"

// The page data of a book whose file can only be written once every page
// is known (a Palm database lists where each record starts before the
// first; qpdf lays a PDF out whole), kept meanwhile in a scratch file on
// the book's own file system instead of in memory: a book of any length
// then takes the memory of about one page. The scratch file has no name,
// so nothing of it outlives the writer, however the run ends.
class PageSpill {
 public:
  // Where a piece of data lies in the spill.
  struct Piece {
    std::uint64_t offset = 0;
    std::size_t size = 0;
  };

  // Makes the scratch file beside `bookPath`, the file the data is for; a
  // failure throws DiskError naming that file, as a write to it would.
  PageSpill(Disk& disk, const std::string& bookPath);

  // Keeps the bytes; throws DiskError ("cannot write") naming the book.
  Piece Add(std::string_view bytes);
  // All that was added, in order, from the start.
  std::uint64_t Size() const { return m_size; }
  // Reads `size` bytes from `offset` into `bytes` (which it resizes):
  // 0 or the errno of the failed read.
  int Read(std::uint64_t offset, std::size_t size, std::string& bytes);

 private:
  std::string m_bookPath;
  std::unique_ptr<ScratchFile> m_file;
  std::uint64_t m_size = 0;
};

#endif
