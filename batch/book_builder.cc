#include "batch/book_builder.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <boost/format.hpp>

#include "batch/folder_paths.h"
#include "batch/page_queue.h"
#include "disk/disk_error.h"
#include "disk/disk_tools.h"
#include "engine/convert_image.h"
#include "engine/page_error.h"
#include "engine/page_reader.h"

namespace {

// The engine's messages start with the file (or the archive's entry); the
// problem names it apart.
std::string ReasonFor(const SourcePage& page, const std::string& message) {
  for (const std::string& name : {page.name, page.entry}) {
    const std::string prefix = name + ": ";
    if (!name.empty() && message.compare(0, prefix.size(), prefix) == 0) {
      return message.substr(prefix.size());
    }
  }
  return message;
}

struct PageResult {
  bool done = false;  // the page had its turn (a stop leaves pages without one)
  bool failed = false;
  std::string name;                 // the page as the user knows it (SourcePage::name)
  std::vector<BookPage> outputs;    // handed to the writer in order
  std::vector<std::string> staged;  // with crushing: the staged files of the outputs
};

}  // namespace

class BookBuilder::Book {
 public:
  Book(const BookBuildSetup& setup, const PageSource& source, BookWriter& writer,
       std::size_t window)
      : m_setup(setup),
        m_source(source),
        m_writer(writer),
        m_crushing(!setup.crushFolder.empty()),
        m_results(static_cast<std::size_t>(source.PageCount())),
        m_window(window) {}

  // A crush folder that cannot be made fails the book: no page is fed.
  void Prepare() {
    if (!m_crushing) return;
    if (const int error = m_setup.disk->MakeFolder(m_setup.crushFolder)) {
      Fail(DiskError(m_setup.crushFolder, "cannot create", error));
    }
  }

  // The source hands the pages over in reading order, whatever order an
  // archive stores them in: so when the reader waits for room, every page
  // before this one is already with the workers, and room always comes.
  void Feed(PageQueue& queue) {
    m_source.Feed([&](SourcePage page) {
      if (!WaitForRoom(static_cast<std::size_t>(page.position))) return false;
      {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_delivered;
      }
      if (queue.Push(std::move(page), reinterpret_cast<std::uintptr_t>(this))) return true;
      std::lock_guard<std::mutex> lock(m_mutex);
      --m_delivered;
      return false;
    });
  }

  bool IsDone() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_processed == m_delivered;
  }

  BookBuildResult Finish() {
    {
      std::unique_lock<std::mutex> lock(m_mutex);
      m_allProcessed.wait(lock, [this] { return m_processed == m_delivered; });
    }
    if (m_crushing) CrushAndHandOver();
    return Result();
  }

  // A worker's turn at one page.
  void Process(SourcePage& page) {
    if (!Halted()) {
      PageResult result = Convert(page);
      {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_results[static_cast<std::size_t>(page.position)] = std::move(result);
      }
      m_setup.progress->Add(1);
      if (!m_crushing) HandOverReady();
    }
    // Under the lock, and the book is not touched after it: Finish may
    // destroy it as soon as it sees the last page processed.
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_processed;
    m_allProcessed.notify_all();
    m_written.notify_all();
  }

 private:
  bool Halted() const { return m_setup.flags->Halted() || m_writerFailed.load(); }

  bool WaitForRoom(std::size_t position) {
    if (m_crushing) return !Halted();
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!Halted() && position >= m_nextToWrite + m_window) {
      // Halting is not signalled here: looked at on a short tick.
      m_written.wait_for(lock, std::chrono::milliseconds(50));
    }
    return !Halted();
  }

  PageResult Convert(SourcePage& page) {
    PageResult result;
    result.done = true;
    result.name = page.name;
    std::vector<RunProblem> problems;
    try {
      if (page.error) throw PageError(page.name, *page.error);
      DecodedPage decoded;
      if (page.image.is_empty()) {
        decoded = DecodePageBytes(page.entry, page.bytes.data(), page.bytes.size());
        page.bytes = {};  // the decoded image is all that is needed now
      } else {
        decoded.image = std::move(page.image);  // the source decoded it
      }
      for (const std::string& warning : decoded.warnings) {
        problems.push_back({RunProblem::Kind::PageWarning, page.name, warning});
      }
      std::vector<VImage> outputs = ConvertPageImage(*m_setup.settings, *m_setup.palette,
                                                     std::move(decoded.image), page.name);
      for (std::size_t k = 0; k < outputs.size(); ++k) {
        EncodedPngPage png = EncodePngPageWithLayout(outputs[k], m_setup.pageFormat);
        BookPage out;
        out.bytes.assign(png.bytes.begin(), png.bytes.end());
        out.width = outputs[k].width();
        out.height = outputs[k].height();
        // pngcrush lays a page out its own way: the writer reads the crushed one.
        if (!m_crushing) out.layout = std::move(png.layout);
        if (m_crushing) {
          const std::string file = JoinPath(
              m_setup.crushFolder,
              "p" + std::to_string(page.position) + "-" + std::to_string(k) + ".png");
          ThrowIfFailed(WriteNewFile(*m_setup.disk, file, out.bytes), file, "cannot write");
          result.staged.push_back(file);
          out.bytes.clear();
        }
        result.outputs.push_back(std::move(out));
      }
    } catch (const DiskError& error) {
      result.failed = true;
      result.outputs.clear();
      Fail(error);
    } catch (const std::exception& error) {
      result.failed = true;
      result.outputs.clear();
      problems.push_back(
          {RunProblem::Kind::PageFailed, page.name, ReasonFor(page, error.what())});
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    for (RunProblem& problem : problems) m_problems.push_back(std::move(problem));
    return result;
  }

  // Hands every page whose predecessors are all handed over to the writer,
  // in order; one thread at a time.
  void HandOverReady() {
    std::lock_guard<std::mutex> writing(m_writeMutex);
    for (;;) {
      PageResult result;
      {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_nextToWrite >= m_results.size() || !m_results[m_nextToWrite].done) return;
        result.failed = m_results[m_nextToWrite].failed;
        result.outputs = std::move(m_results[m_nextToWrite].outputs);
      }
      HandOver(result);
      {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_nextToWrite;
      }
      m_written.notify_all();
    }
  }

  void HandOver(PageResult& result) {
    if (result.failed) {
      ++m_nextNumber;  // a failed page keeps its place
      ++m_failed;
      return;
    }
    ++m_converted;
    for (BookPage& page : result.outputs) {
      page.number = m_nextNumber++;
      if (m_writerFailed.load()) continue;
      try {
        m_writer.AddPage(page);
      } catch (const DiskError& error) {
        Fail(error);
      } catch (const std::exception& error) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_writeError = error.what();
        m_writerFailed.store(true);
      }
      page.bytes = {};
    }
  }

  void Fail(const DiskError& error) {
    if (error.diskFull()) m_setup.flags->outputFull.store(true);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_writeError) {
      m_writeError = error.what();
      m_writeErrno = error.systemError();
    }
    m_writerFailed.store(true);
  }

  void CrushAndHandOver() {
    const bool allDone = std::all_of(m_results.begin(), m_results.end(),
                                     [](const PageResult& result) { return result.done; });
    if (allDone && !Halted()) {
      std::vector<std::string> files;
      for (const PageResult& result : m_results) {
        files.insert(files.end(), result.staged.begin(), result.staged.end());
      }
      if (!files.empty()) {
        if (m_setup.status) {
          m_setup.status((boost::format("Crushing %1% images, please wait!") % files.size()).str());
        }
        Crush(files);
        if (m_setup.status && !m_setup.flags->stopRequested.load()) {
          m_setup.status("Crushing complete!");
        }
      }
      // Crushed or not, every page has had its turn at pngcrush.
      m_setup.progress->Add(m_source.PageCount());
      for (PageResult& result : m_results) {
        if (!m_setup.flags->outputFull.load()) ReadBackStaged(result);
        HandOver(result);
        ++m_nextToWrite;
      }
    }
    if (const int error = RemoveTree(*m_setup.disk, m_setup.crushFolder)) {
      m_problems.push_back({RunProblem::Kind::ScratchNotRemoved, m_setup.crushFolder,
                            std::strerror(error)});
    }
  }

  void ReadBackStaged(PageResult& result) {
    for (std::size_t k = 0; k < result.staged.size() && !result.failed; ++k) {
      const int error = ReadWholeFile(*m_setup.disk, result.staged[k], result.outputs[k].bytes);
      if (error) Fail(DiskError(result.staged[k], "cannot read", error));
    }
  }

  void Crush(const std::vector<std::string>& files) {
    const std::string copies = m_setup.crushFolder + ".out";
    if (const int error = m_setup.disk->MakeFolder(copies)) {
      if (error == ENOSPC || error == EDQUOT) {
        Fail(DiskError(copies, "cannot create", error));
        return;
      }
      m_problems.push_back({RunProblem::Kind::CrushFailed, m_setup.crushFolder,
                            std::string("no folder for pngcrush: ") + std::strerror(error) +
                                "; the pages are kept unshrunk"});
      m_notCrushed += static_cast<int>(files.size());
      return;
    }
    CrushRequest request;
    request.pngcrushPath = m_setup.pngcrushPath;
    request.optionWords = m_setup.crusherWords;
    request.crushFolder = copies;
    request.workingFolder = m_setup.workingFolder;
    request.slotCount = std::min(m_setup.settings->numberOfThreads, static_cast<int>(files.size()));
    request.stopRequested = &m_setup.flags->stopRequested;
    request.disk = m_setup.disk;
    const CrushReport report = CrushImages(request, files);
    RemoveTree(*m_setup.disk, copies);
    m_crushed += static_cast<int>(report.crushed.size());
    m_notCrushed += static_cast<int>(report.skipped.size());
    for (const CrushFailure& failure : report.failures) {
      // A full disk is no page kept unshrunk: the book can not be written.
      if (failure.systemError == ENOSPC || failure.systemError == EDQUOT) {
        Fail(DiskError(m_setup.bookPath, "cannot write", failure.systemError));
        continue;
      }
      ++m_notCrushed;
      m_problems.push_back({RunProblem::Kind::CrushFailed, m_setup.bookPath,
                            PageCalled(failure.file) + ": " + failure.reason +
                                "; the page is kept unshrunk"});
    }
  }

  // "page 3 (/scans/Vol 1/p3.png)" for a staged file of the book: its place
  // in the source's reading order and the source's own name for it.
  std::string PageCalled(const std::string& staged) const {
    for (std::size_t position = 0; position < m_results.size(); ++position) {
      const PageResult& result = m_results[position];
      for (std::size_t k = 0; k < result.staged.size(); ++k) {
        if (result.staged[k] != staged) continue;
        std::string called = "page " + std::to_string(position + 1);
        if (result.staged.size() > 1) called += ", part " + std::to_string(k + 1);
        return called + " (" + result.name + ")";
      }
    }
    return staged;
  }

  BookBuildResult Result() {
    BookBuildResult result;
    result.pagesConverted = m_converted;
    result.pagesFailed = m_failed;
    result.pagesCrushed = m_crushed;
    result.pagesNotCrushed = m_notCrushed;
    result.writeError = m_writeError;
    result.writeErrno = m_writeErrno;
    result.problems = std::move(m_problems);
    // A stop after the last page still gives a whole book; a full disk
    // never does.
    result.complete = !m_setup.flags->outputFull.load() && !m_writerFailed.load() &&
                      m_delivered == m_source.PageCount() &&
                      m_nextToWrite == m_results.size();
    return result;
  }

  const BookBuildSetup& m_setup;
  const PageSource& m_source;
  BookWriter& m_writer;
  const bool m_crushing;

  std::mutex m_mutex;  // guards the results, the problems and the write error
  std::condition_variable m_written;
  std::vector<PageResult> m_results;
  std::vector<RunProblem> m_problems;
  std::condition_variable m_allProcessed;
  std::size_t m_nextToWrite = 0;
  std::size_t m_window = 1;
  int m_delivered = 0;   // these two: under m_mutex
  int m_processed = 0;
  std::optional<std::string> m_writeError;
  int m_writeErrno = 0;
  std::atomic<bool> m_writerFailed{false};

  std::mutex m_writeMutex;  // one thread hands pages to the writer at a time
  int m_nextNumber = 0;     // these five: under m_writeMutex, or after the workers
  int m_converted = 0;
  int m_failed = 0;
  int m_crushed = 0;
  int m_notCrushed = 0;
};

// Pages finished ahead of a slow one wait for it in memory: so many at most,
// per book.
BookBuilder::BookBuilder(int workerCount)
    : m_queue(static_cast<std::size_t>(std::max(1, workerCount)) * 2),
      m_window(static_cast<std::size_t>(std::max(1, workerCount)) * 3) {
  try {
    for (int i = 0; i < std::max(1, workerCount); ++i) m_workers.emplace_back([this] { Work(); });
  } catch (...) {
    m_queue.Close();
    for (std::thread& worker : m_workers) worker.join();
    throw;
  }
}

BookBuilder::~BookBuilder() {
  m_queue.Close();
  for (std::thread& worker : m_workers) worker.join();
}

void BookBuilder::Work() {
  while (PageQueue::Taken page = m_queue.Pop()) {
    reinterpret_cast<Book*>(page.Owner())->Process(*page);
  }
}

BookBuilder::Book& BookBuilder::Begin(const BookBuildSetup& setup, const PageSource& source,
                                      BookWriter& writer) {
  m_books.push_back(std::make_unique<Book>(setup, source, writer, m_window));
  Book& book = *m_books.back();
  book.Prepare();
  return book;
}

void BookBuilder::Feed(Book& book) { book.Feed(m_queue); }

bool BookBuilder::IsDone(Book& book) const { return book.IsDone(); }

BookBuildResult BookBuilder::Finish(Book& book) {
  BookBuildResult result = book.Finish();
  m_books.erase(std::find_if(m_books.begin(), m_books.end(),
                             [&book](const std::unique_ptr<Book>& held) { return held.get() == &book; }));
  return result;
}
