#ifndef VELLORA_BATCH_BOOK_BUILDER_H
#define VELLORA_BATCH_BOOK_BUILDER_H

#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <optional>
#include <string>
#include <vector>

#include "batch/page_queue.h"
#include "batch/run_observer.h"
#include "batch/run_progress.h"
#include "book/book_page.h"
#include "disk/disk_error.h"
#include "engine/cimg_config.h"
#include "engine/png_writer.h"
#include "settings/conversion_settings.h"
#include "source/page_source.h"

// Pages in, numbered pages out: converts the pages of one book on worker
// threads that take them from one queue in page order, and hands the
// results on (to the book's writer, or to the crushing step's staged pages:
// crush_step.h) in reading order as soon as each page's predecessors are
// done, so only the pages in flight are held in memory.
//
// Numbering: a page that fails keeps its number in a folder book (the
// pages after it keep theirs); a spread cut in two takes two numbers.
struct BookBuildSetup {
  const ConversionSettings* settings = nullptr;
  const VImage* palette = nullptr;
  PngPageFormat pageFormat;
  RunFlags* flags = nullptr;
  RunProgress* progress = nullptr;
};

// Where a handed-on page came from: output `part` of `parts` made of the
// source's page at `position` (from 0), which the source calls `name`.
struct PageOrigin {
  int position = 0;
  const std::string* name = nullptr;
  std::size_t part = 0;
  std::size_t parts = 1;
};

// Takes the book's pages in reading order, on one thread at a time; throws
// DiskError (or another exception) when it can not, which fails the book.
using PageTaker = std::function<void(const BookPage& page, const PageOrigin& origin)>;

struct BookBuildResult {
  bool complete = false;      // every page had its turn and the taker took every page
  int pagesConverted = 0;
  int pagesFailed = 0;
  // Filled in by the crushing step (crush_step.h), when crushing is on.
  int pagesCrushed = 0;
  int pagesNotCrushed = 0;
  // The taker failed: the book can not be written (a full disk has also
  // set the run's outputFull flag).
  std::optional<std::string> writeError;
  int writeErrno = 0;
  std::vector<RunProblem> problems;  // in page order of their coming
};

// The run's worker threads and their queue, shared by every book in flight:
// when a book has fewer pages left than there are workers, the idle ones
// take pages of the next books, so every core is busy until the last page
// of the run. Each book keeps its own results, numbering and taker, and
// the run finishes (and publishes) books in the order it began them.
//
// Use, from the run thread:
//   BookBuilder builder(workers);
//   BookBuilder::Book& book = builder.Begin(setup, source, taker);
//   builder.Feed(book);                 // its pages go to the workers
//   ... more books ...
//   BookBuildResult result = builder.Finish(book);   // waits for its pages
// The setup, source and what the taker reaches must outlive the book's Finish.
class BookBuilder {
 public:
  class Book;

  explicit BookBuilder(int workerCount);
  ~BookBuilder();
  BookBuilder(const BookBuilder&) = delete;
  BookBuilder& operator=(const BookBuilder&) = delete;

  Book& Begin(const BookBuildSetup& setup, const PageSource& source, PageTaker taker);
  // The book can not be written, whatever its pages: none is fed.
  void Fail(Book& book, const DiskError& error);
  // Hands the book's pages to the workers in page order, waiting for room;
  // returns early when the run halts or the book cannot be written.
  void Feed(Book& book);
  // Every page fed has been worked through.
  bool IsDone(Book& book) const;
  // Waits for the book's pages to be worked through and taken; forgets the
  // book.
  BookBuildResult Finish(Book& book);

 private:
  void Work();

  PageQueue m_queue;
  std::vector<std::thread> m_workers;
  std::vector<std::unique_ptr<Book>> m_books;  // the run thread's alone: workers reach a book by its pages
  std::size_t m_window;
};

#endif
