#ifndef VELLORA_BATCH_CONVERSION_RUN_H
#define VELLORA_BATCH_CONVERSION_RUN_H

#include <atomic>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <boost/thread/mutex.hpp>

#include "batch/folder_item.h"
#include "batch/output_record.h"
#include "batch/progress_view.h"
#include "batch/run_observer.h"
#include "batch/run_request.h"
#include "batch/staged_book.h"
#include "engine/cimg_config.h"
#include "engine/conversion_settings.h"
#include "engine/png_writer.h"

class PageQueue;
class PageSource;

// One conversion run over the checked books (folders and comic archives) of
// a scanned tree, into the flat output tree: per book, its pages converted by
// worker threads that take them from one queue in page order, then crushed
// by pngcrush when that is on, then the Kindle's bookkeeping files, and the
// book is published whole; then on to the checked children, depth first.
//
// Nothing is lost or mixed on the way:
// - every book is built in a staging folder inside the output root and only
//   then put in place (staged_book.h); a stopped or failed run publishes no
//   half-done book and removes its staging;
// - the output root's record (output_record.h) tells Vellora's own earlier
//   books, which a rerun replaces whole, from anything else, which is never
//   touched: a name held by something else takes the next "_2" name, and a
//   root book name held by something else refuses the run before anything
//   is written;
// - a page counts as converted only once its complete file is there; a
//   full output file system stops the run after the pages in flight.
//
// Use, from any front end (background_run.h does it for both):
//   ConversionRun run(tree, request, observer);   // on the front end's thread
//   run thread:   run.RunConversion();            // blocks until the run is over
//   front end:    run.Progress() on its clock, run.RequestStop() to end early
// The tree and the observer must outlive the run, and the run object must
// outlive RunConversion. A run object runs once.
class ConversionRun {
 public:
  ConversionRun(const FolderItem& tree, RunRequest request, RunObserver& observer);
  ConversionRun(const ConversionRun&) = delete;
  ConversionRun& operator=(const ConversionRun&) = delete;

  // The run's body. Checks first (settings, pngcrush, output root) and says
  // what stops it through OnMessage, giving nothing back; otherwise converts
  // and gives the summary that OnRunFinished also got. Always ends with no
  // thread or child process of its own left running.
  std::optional<RunSummary> RunConversion();

  // From any thread: no page is started after this; the pages being
  // converted are finished, pages already crushed stay crushed, the book in
  // progress is dropped unless all its pages were converted, and the run
  // ends as usual.
  void RequestStop();

  // From any thread, at any time: the progress to show (the timer's work).
  ProgressView Progress() const;

 private:
  // The outcome of one source page.
  struct PageOutcome {
    bool done = false;    // the page had its turn (a stop leaves pages without one)
    bool failed = false;
    std::vector<std::pair<int, int>> sizes;  // of its output pages, in order
  };

  bool CheckBeforeStart();
  bool PrepareOutputRoot();
  void FinishOutputRoot();
  void ConvertItem(const FolderItem& item, const std::string& sourcePath,
                   const std::string& relativePath, const std::string& outputName);
  void ConvertChildren(const FolderItem& item, const std::string& sourcePath,
                       const std::string& relativePath);
  void ConvertBook(const FolderItem& item, const std::string& sourcePath,
                   const std::string& relativePath, const std::string& bookName);
  bool ConvertPages(const PageSource& source, const StagedBook& book,
                    std::vector<PageOutcome>& outcomes);
  void ConvertQueuedPages(PageQueue& queue, const std::string& folder,
                          std::vector<PageOutcome>& outcomes);
  std::vector<BookPage> NumberPages(const StagedBook& book, const std::vector<PageOutcome>& outcomes);
  void CrushBook(const StagedBook& book, const std::vector<BookPage>& pages);
  std::optional<std::string> ChooseChildName(const std::string& base,
                                             const std::string& relativePath);
  bool IsOwnBook(const std::string& outputName, const std::string& relativePath) const;
  void AddToProcessedCount(int steps);
  void Report(RunProblem problem);
  bool Halted() const { return m_stopRequested.load() || m_outputFull.load(); }

  const FolderItem& m_tree;
  RunObserver& m_observer;
  const ConversionSettings m_settings;
  const std::string m_sourceFolder;
  const std::string m_outputFolder;
  const std::string m_pngcrushPath;
  const BookFormat m_format;
  PngPageFormat m_pageFormat;
  // Counted when the run is made: the front end's clock reads it from its
  // own thread.
  const int m_pageTotal;
  std::vector<std::string> m_crusherWords;
  std::string m_stagingFolder;
  int m_bookCount = 0;
  VImage m_palette;
  OutputRecord m_record;
  OutputRootLock m_lock;
  std::set<std::string> m_namesTaken;  // output names given to books of this run

  // Guards what the workers share: the count and the problems of the book.
  // Held for an append and an increment only, never during a conversion.
  mutable boost::mutex m_progressMutex;
  int m_processedCount = 0;
  std::vector<RunProblem> m_bookProblems;

  std::atomic<bool> m_stopRequested{false};
  std::atomic<bool> m_outputFull{false};
  bool m_used = false;
  RunSummary m_summary;
};

#endif
