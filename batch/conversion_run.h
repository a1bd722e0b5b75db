#ifndef VELLORA_BATCH_CONVERSION_RUN_H
#define VELLORA_BATCH_CONVERSION_RUN_H

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include <boost/thread/mutex.hpp>

#include "batch/folder_item.h"
#include "batch/progress_view.h"
#include "batch/run_observer.h"
#include "engine/cimg_config.h"
#include "engine/conversion_settings.h"

// What a front end hands a run. Everything is copied when the run is made,
// so a change the user applies meanwhile reaches the next run only.
struct RunRequest {
  std::string sourceFolder;   // the scanned folder
  std::string outputFolder;   // the output root; an empty one makes no run
  std::string pngcrushPath;   // LocatePngcrush's answer; needed with crushing on
  ConversionSettings settings;
  int imageCount = 0;         // the scan's page count: the progress total
};

// One conversion run over the checked folders of a scanned tree, into the
// flat output tree (output_folders.h): per folder, its pages converted by a
// group of worker threads, then crushed by pngcrush when that is on, then
// the Kindle's bookkeeping files written when that is on, and on to the
// checked subfolders, depth first. Nothing is lost on the way: a page that
// fails keeps its number unused and is reported, a folder that cannot be
// listed or get its output folder is reported and skipped, a page pngcrush
// did not shrink is kept unshrunk and reported.
//
// Use, from any front end:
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
  // thread of its own left running.
  std::optional<RunSummary> RunConversion();

  // From any thread: no page is started after this; the pages being
  // converted are finished, pages waiting for pngcrush are kept unshrunk,
  // and the run ends as usual.
  void RequestStop();

  // From any thread, at any time: the progress to show (the timer's work).
  ProgressView Progress() const;

 private:
  bool CheckBeforeStart();
  void ConvertFolderItem(const FolderItem& item, std::string outputFolder, std::string sourceFolder);
  void ConvertFolderPages(const std::string& outputFolder, const std::string& sourceFolder);
  void ConvertChildren(const FolderItem& item, const std::string& sourceFolder);
  void ConvertFileRange(int first, int last, std::string sourceFolder, std::string outputFolder);
  void CrushFolder(const std::string& outputFolder);
  void KeepUnshrunk(const std::string& scratchPage, const std::string& outputFolder,
                    const std::string& crushReason);
  void AddToProcessedCount(int steps);
  void Report(RunProblem problem);
  bool StopRequested() const { return m_stopRequested.load(); }

  const FolderItem& m_tree;
  RunObserver& m_observer;
  const ConversionSettings m_settings;
  const std::string m_sourceFolder;
  const std::string m_outputFolder;
  const std::string m_pngcrushPath;
  const int m_imageCount;
  std::vector<std::string> m_crusherWords;
  std::string m_scratchFolder;
  VImage m_palette;

  // The folder being converted: written by the run thread before its
  // workers start, only read by them.
  std::vector<std::string> m_fileList;

  // Guards what the workers share: the crush list, the count, the page
  // failures and conversions of the folder. Held for an append and an
  // increment only, never during a conversion.
  mutable boost::mutex m_progressMutex;
  std::vector<std::string> m_crushList;
  int m_processedCount = 0;
  std::vector<RunProblem> m_folderFailures;
  int m_folderConverted = 0;

  std::atomic<bool> m_stopRequested{false};
  bool m_used = false;
  RunSummary m_summary;
};

#endif
