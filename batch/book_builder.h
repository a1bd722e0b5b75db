#ifndef VELLORA_BATCH_BOOK_BUILDER_H
#define VELLORA_BATCH_BOOK_BUILDER_H

#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <optional>
#include <string>
#include <vector>

#include "batch/crush_images.h"
#include "batch/page_queue.h"
#include "batch/run_observer.h"
#include "batch/run_progress.h"
#include "book/book_writer.h"
#include "disk/disk.h"
#include "engine/cimg_config.h"
#include "engine/png_writer.h"
#include "settings/conversion_settings.h"
#include "source/page_source.h"

// Pages in, numbered pages out: converts the pages of one book on worker
// threads that take them from one queue in page order, and hands the
// results to the book's writer in reading order as soon as each page's
// predecessors are done, so only the pages in flight are held in memory.
// With crushing on, the pages are written to a folder of the staging area
// first, crushed there by pngcrush, and then handed over.
//
// Numbering: a page that fails keeps its number in a folder book (the
// pages after it keep theirs); a spread cut in two takes two numbers.
struct BookBuildSetup {
  const ConversionSettings* settings = nullptr;
  const VImage* palette = nullptr;
  PngPageFormat pageFormat;
  Disk* disk = nullptr;
  RunFlags* flags = nullptr;
  RunProgress* progress = nullptr;
  // Crushing: pngcrush and its words; the folder for the staged pages
  // (made by the builder, removed by it).
  std::string pngcrushPath;
  std::vector<std::string> crusherWords;
  std::string crushFolder;
  std::string workingFolder;
  // The status line around the crushing pass.
  std::function<void(const std::string&)> status;
  // The book's place in the output root, which messages of its pages name
  // (the staging area they are in is gone when anyone reads them).
  std::string bookPath;
};

struct BookBuildResult {
  bool complete = false;      // every page had its turn and the writer took every page
  int pagesConverted = 0;
  int pagesFailed = 0;
  int pagesCrushed = 0;
  int pagesNotCrushed = 0;
  // The writer failed: the book can not be written (a full disk has also
  // set the run's outputFull flag).
  std::optional<std::string> writeError;
  int writeErrno = 0;
  std::vector<RunProblem> problems;  // in page order of their coming
};

// The run's worker threads and their queue, shared by every book in flight:
// when a book has fewer pages left than there are workers, the idle ones
// take pages of the next books, so every core is busy until the last page
// of the run. Each book keeps its own results, numbering and writer, and
// the run finishes (and publishes) books in the order it began them.
//
// Use, from the run thread:
//   BookBuilder builder(workers);
//   BookBuilder::Book& book = builder.Begin(setup, source, writer);
//   builder.Feed(book);                 // its pages go to the workers
//   ... more books ...
//   BookBuildResult result = builder.Finish(book);   // waits for its pages
// The setup, source and writer of a book must outlive its Finish.
class BookBuilder {
 public:
  class Book;

  explicit BookBuilder(int workerCount);
  ~BookBuilder();
  BookBuilder(const BookBuilder&) = delete;
  BookBuilder& operator=(const BookBuilder&) = delete;

  Book& Begin(const BookBuildSetup& setup, const PageSource& source, BookWriter& writer);
  // Hands the book's pages to the workers in page order, waiting for room;
  // returns early when the run halts or the book cannot be written.
  void Feed(Book& book);
  // Every page fed has been worked through.
  bool IsDone(Book& book) const;
  // Waits for the book's pages, then (with crushing on) crushes them and
  // hands them to the writer; forgets the book.
  BookBuildResult Finish(Book& book);

 private:
  void Work();

  PageQueue m_queue;
  std::vector<std::thread> m_workers;
  std::vector<std::unique_ptr<Book>> m_books;  // the run thread's alone: workers reach a book by its pages
  std::size_t m_window;
};

#endif
