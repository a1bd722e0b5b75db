#ifndef VELLORA_BOOK_BOOK_WRITER_H
#define VELLORA_BOOK_BOOK_WRITER_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "settings/book_formats.h"
#include "book/book_info.h"
#include "book/book_page.h"
#include "disk/disk.h"
#include "disk/disk_tools.h"

// What a written book holds, file by file, so that a later run can tell
// whether it is still exactly what Vellora wrote: for a book file one entry
// named "" (the file itself); for a folder book one entry per file in it.
struct BookFileRecord {
  std::string name;
  FileDigest digest;
  bool operator==(const BookFileRecord& other) const {
    return name == other.name && digest == other.digest;
  }
};
using BookContent = std::vector<BookFileRecord>;

// A book being written, page by page in reading order. The folder, CBZ and
// EPUB writers write each page out as it comes; the AZW3 and PDF writers
// keep every page in a spill file until Finish, whose layout puts what
// follows the pages before them (holdsEveryPage in the format table). Every write
// goes through the Disk, and every failure throws DiskError (the system's
// errno kept, so a full disk can stop the run) or std::runtime_error.
// A writer destroyed before Finish removes everything it made.
class BookWriter {
 public:
  virtual ~BookWriter() = default;
  virtual void AddPage(const BookPage& page) = 0;
  // Writes what follows the pages, syncs every file and closes them, and
  // says what the book holds. A book with no page is an error.
  virtual BookContent Finish() = 0;
};

// How each format's writer is made, keyed by the format table's BookFormat.
// Starts the book at `path`, which must not exist: the book file, or the
// book folder. `folderName` is the name the book will have in the output
// root (a folder book's bookkeeping files are named after it and point at
// it); `info.title` is what the book calls itself. `kindleFiles`: a folder
// book gets its two bookkeeping files.
std::unique_ptr<BookWriter> StartBookWriter(Disk& disk, BookFormat format, const std::string& path,
                                            const std::string& folderName, const BookInfo& info,
                                            bool kindleFiles);

#endif
