#include "batch/book_builder.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "batch/page_queue.h"
#include "disk/disk_error.h"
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
  std::vector<BookPage> outputs;    // handed on in order
};

}  // namespace

class BookBuilder::Book {
 public:
  Book(const BookBuildSetup& setup, const PageSource& source, PageTaker taker, std::size_t window)
      : m_setup(setup),
        m_source(source),
        m_taker(std::move(taker)),
        m_results(static_cast<std::size_t>(source.PageCount())),
        m_window(window) {}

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
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return m_processed == m_delivered; });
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
      HandOverReady();
    }
    // Under the lock, and the book is not touched after it: Finish may
    // destroy it as soon as it sees the last page processed.
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_processed;
    m_changed.notify_all();
  }

  void Fail(const DiskError& error) {
    if (error.diskFull()) m_setup.flags->outputFull.store(true);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_writeError) {
      m_writeError = error.what();
      m_writeErrno = error.systemError();
    }
    m_takerFailed.store(true);
  }

 private:
  bool Halted() const { return m_setup.flags->Halted() || m_takerFailed.load(); }

  bool WaitForRoom(std::size_t position) {
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!Halted() && position >= m_nextToWrite + m_window) {
      // Halting is not signalled here: looked at on a short tick.
      m_changed.wait_for(lock, std::chrono::milliseconds(50));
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
        // The crushing step drops it: pngcrush lays a page out its own way.
        out.layout = std::move(png.layout);
        // A landscape page split in two gives its halves first, in reading order.
        if (outputs.size() >= 2 && k < 2) out.spreadHalf = static_cast<int>(k) + 1;
        result.outputs.push_back(std::move(out));
      }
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

  // Hands every page whose predecessors are all handed over to the taker,
  // in order. One thread at a time does it: one that finds another at it
  // leaves its page to that one, which looks again before it stops.
  void HandOverReady() {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_handingOver) return;
    m_handingOver = true;
    while (m_nextToWrite < m_results.size() && m_results[m_nextToWrite].done) {
      const std::size_t position = m_nextToWrite;
      PageResult result = std::move(m_results[position]);
      lock.unlock();
      HandOver(result, position);
      lock.lock();
      ++m_nextToWrite;
      m_changed.notify_all();
    }
    m_handingOver = false;
  }

  void HandOver(PageResult& result, std::size_t position) {
    if (result.failed) {
      ++m_nextNumber;  // a failed page keeps its place
      ++m_failed;
      return;
    }
    ++m_converted;
    PageOrigin origin{static_cast<int>(position), &result.name, 0, result.outputs.size()};
    for (BookPage& page : result.outputs) {
      page.number = m_nextNumber++;
      if (!m_takerFailed.load()) Take(page, origin);
      ++origin.part;
      page.bytes = {};
    }
  }

  void Take(const BookPage& page, const PageOrigin& origin) {
    try {
      m_taker(page, origin);
    } catch (const DiskError& error) {
      Fail(error);
    } catch (const std::exception& error) {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_writeError = error.what();
      m_takerFailed.store(true);
    }
  }

  // Under m_mutex, after the workers.
  BookBuildResult Result() {
    BookBuildResult result;
    result.pagesConverted = m_converted;
    result.pagesFailed = m_failed;
    result.writeError = m_writeError;
    result.writeErrno = m_writeErrno;
    result.problems = std::move(m_problems);
    // A stop after the last page still gives a whole book; a full disk
    // never does.
    result.complete = !m_setup.flags->outputFull.load() && !m_takerFailed.load() &&
                      m_delivered == m_source.PageCount() &&
                      m_nextToWrite == m_results.size();
    return result;
  }

  const BookBuildSetup& m_setup;
  const PageSource& m_source;
  const PageTaker m_taker;

  // Guards what follows but the atomic flag and the hand-over's own counts.
  std::mutex m_mutex;
  std::condition_variable m_changed;  // a page processed or handed over
  std::vector<PageResult> m_results;
  std::vector<RunProblem> m_problems;
  std::size_t m_nextToWrite = 0;
  std::size_t m_window = 1;
  int m_delivered = 0;
  int m_processed = 0;
  bool m_handingOver = false;
  std::optional<std::string> m_writeError;
  int m_writeErrno = 0;
  std::atomic<bool> m_takerFailed{false};

  // The hand-over's own: one thread at a time has them (m_handingOver).
  int m_nextNumber = 0;
  int m_converted = 0;
  int m_failed = 0;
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
                                      PageTaker taker) {
  m_books.push_back(std::make_unique<Book>(setup, source, std::move(taker), m_window));
  return *m_books.back();
}

void BookBuilder::Fail(Book& book, const DiskError& error) { book.Fail(error); }

void BookBuilder::Feed(Book& book) { book.Feed(m_queue); }

bool BookBuilder::IsDone(Book& book) const { return book.IsDone(); }

BookBuildResult BookBuilder::Finish(Book& book) {
  BookBuildResult result = book.Finish();
  m_books.erase(std::find_if(m_books.begin(), m_books.end(),
                             [&book](const std::unique_ptr<Book>& held) { return held.get() == &book; }));
  return result;
}
