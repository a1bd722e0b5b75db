#ifndef VELLORA_BATCH_CRUSH_STEP_H
#define VELLORA_BATCH_CRUSH_STEP_H

#include <functional>
#include <string>
#include <vector>

#include "batch/book_builder.h"
#include "batch/run_progress.h"
#include "book/book_page.h"
#include "book/book_writer.h"
#include "disk/disk.h"

// Crushing, a step of its own between the book builder and the book's
// writer: the builder hands the converted pages, in reading order, to
// StagedPages, which writes each to a file of the staging area; once the
// book is built, CrushStagedPages shrinks them there with pngcrush
// (crush_images.h) and hands them on to the writer in the same order, with
// the numbers they were given.

struct CrushSetup {
  std::string pngcrushPath;
  std::vector<std::string> crusherWords;  // SplitCrusherOptions' words
  // The folder for the staged pages: made by StagedPages, removed by
  // CrushStagedPages; and pngcrush's current folder.
  std::string crushFolder;
  std::string workingFolder;
  int slotCount = 1;  // pngcrush processes at once, at most (numberOfThreads)
  Disk* disk = nullptr;
  RunFlags* flags = nullptr;
  RunProgress* progress = nullptr;
  // The status line around the crushing pass.
  std::function<void(const std::string&)> status;
  // The book's place in the output root, which messages of its pages name
  // (the staging area they are in is gone when anyone reads them).
  std::string bookPath;
};

class StagedPages {
 public:
  explicit StagedPages(CrushSetup setup) : m_setup(std::move(setup)) {}

  // Makes the folder for the pages; the system's errno when it can not.
  int MakeFolder();
  // A PageTaker (book_builder.h): writes the page to a file of its own.
  void Add(const BookPage& page, const PageOrigin& origin);

 private:
  friend void CrushStagedPages(StagedPages& pages, BookWriter& writer, BookBuildResult& result);
  struct Staged {
    std::string file;
    BookPage page;  // its size and number; no bytes
    std::string called;  // "page 3 (/scans/Vol 1/p3.png)", ", part 2" for a spread's half
  };

  CrushSetup m_setup;
  std::vector<Staged> m_pages;
};

// After the builder's Finish: when the book was built whole and the run
// goes on, crushes the staged pages and hands them to `writer`; always
// removes the staged pages' folder. What it met goes into `result`: the
// pages crushed and kept unshrunk, their problems, a write error (the book
// then is not complete).
void CrushStagedPages(StagedPages& pages, BookWriter& writer, BookBuildResult& result);

#endif
