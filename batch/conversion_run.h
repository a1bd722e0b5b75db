#ifndef VELLORA_BATCH_CONVERSION_RUN_H
#define VELLORA_BATCH_CONVERSION_RUN_H

#include <atomic>
#include <deque>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "batch/book_builder.h"
#include "batch/crush_step.h"
#include "batch/folder_item.h"
#include "batch/output_root.h"
#include "batch/progress_view.h"
#include "batch/run_observer.h"
#include "batch/run_progress.h"
#include "batch/run_request.h"
#include "disk/disk.h"
#include "engine/cimg_config.h"
#include "engine/png_writer.h"
#include "settings/book_formats.h"
#include "settings/conversion_settings.h"

// One conversion run over the checked books (folders and comic archives) of
// a scanned tree, into the flat output tree: the walk over the tree, depth
// first, each book's pages converted and written by the book builder
// (book_builder.h) and published whole into the output root
// (output_root.h), which also tells Vellora's own earlier books from the
// user's files.
//
// Use, from any front end (background_run.h does it for both):
//   ConversionRun run(tree, request, observer);   // on the front end's thread
//   run thread:   run.RunConversion();            // blocks until the run is over
//   front end:    run.Progress() on its clock, run.RequestStop() to end early
// The tree and the observer (and the disk, when given) must outlive the
// run, and the run object must outlive RunConversion. A run object runs
// once.
class ConversionRun {
 public:
  ConversionRun(const FolderItem& tree, RunRequest request, RunObserver& observer);
  // The same, reaching the file system through `disk` (tests).
  ConversionRun(const FolderItem& tree, RunRequest request, RunObserver& observer, Disk& disk);
  ConversionRun(const ConversionRun&) = delete;
  ConversionRun& operator=(const ConversionRun&) = delete;
  ~ConversionRun();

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
  ConversionRun(const FolderItem& tree, RunRequest request, RunObserver& observer, Disk* disk);
  bool CheckBeforeStart();
  void ConvertItem(const FolderItem& item, const std::string& sourcePath,
                   const std::string& relativePath, const std::string& baseName);
  void ConvertChildren(const FolderItem& item, const std::string& sourcePath,
                       const std::string& relativePath);
  struct PendingBook;
  void ConvertBook(const FolderItem& item, const std::string& sourcePath,
                   const std::string& relativePath, const std::string& baseName);
  void BeginBook(const FolderItem& item, const std::string& baseName, PendingBook& pending);
  void CountPages(const FolderItem& item, PendingBook& pending);
  bool NameBook(const std::string& baseName, PendingBook& pending);
  bool StartWriter(PendingBook& pending);
  void StartBuild(PendingBook& pending);
  CrushSetup CrushSetupOf(const PendingBook& pending);
  void FinishBook(PendingBook& pending);
  void DropBook(PendingBook& pending, const BookBuildResult& result);
  bool WriteBook(PendingBook& pending);
  void FinishBooks(bool all);
  void Report(RunProblem problem);
  // A book that could not be written: a full disk stops the run, said once
  // (nothing the next times); anything else skips the book.
  std::optional<RunProblem> WriteErrorProblem(const std::string& target,
                                              const std::string& sourcePath, int error);
  void ReportWriteError(const std::string& target, const std::string& sourcePath, int error);

  const FolderItem& m_tree;
  RunObserver& m_observer;
  std::unique_ptr<Disk> m_ownDisk;
  Disk& m_disk;
  const ConversionSettings m_settings;
  const std::string m_sourceFolder;
  const std::string m_outputFolder;
  const std::string m_pngcrushPath;
  const bool m_prune;
  const BookFormat m_format;
  PngPageFormat m_pageFormat;
  // Counted when the run is made: the front end's clock reads it from its
  // own thread.
  // A webtoon's strips cut into pages change it as the run goes.
  std::atomic<int> m_pageTotal;
  std::vector<std::string> m_crusherWords;
  std::string m_rootName;  // the root book's name, from the real source
  int m_bookCount = 0;
  int m_pagesReached = 0;  // the scan's count of the books the walk reached
  int m_pagesGone = 0;     // of those, pages gone from their books since the scan
  VImage m_palette;
  std::unique_ptr<OutputRoot> m_root;
  std::unique_ptr<BookBuilder> m_builder;
  std::deque<std::unique_ptr<PendingBook>> m_pending;
  std::size_t m_booksInFlight = 1;

  RunFlags m_flags;
  RunProgress m_progress;
  bool m_used = false;
  bool m_fullReported = false;
  RunSummary m_summary;
};

#endif
