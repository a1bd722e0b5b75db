#ifndef VELLORA_BATCH_RUN_OBSERVER_H
#define VELLORA_BATCH_RUN_OBSERVER_H

#include <string>
#include <vector>

// Something that went wrong in a run without stopping it.
struct RunProblem {
  enum class Kind {
    PageFailed,          // a page was not converted; its number stays unused
    BookSkipped,         // a book (folder, archive, PDF) could not be read or named, or its
                         // output not made: none of it was converted
    CrushFailed,         // pngcrush did not shrink a page; the page is kept unshrunk
    KindleFilesFailed,   // a folder's bookkeeping files could not be written
    ScratchNotRemoved,   // the run's staging folder is still there
    RunAborted,          // the run ended early on an unexpected error
    OutputFull,          // the output file system is full: the run stopped there
    PageWarning,         // converted, but its image library warned about it
    NotPages,            // files of a folder or archive that look like images but are no pages
    FolderWarning,       // reached twice through links, a link loop, a ComicInfo.xml or record that
                         // could not be read as it stood: converted all the same
    BookKept,            // a book changed since Vellora made it stays as it is; the new one
                         // takes the next free name
    BookRenamed,         // a book written under another name than its own (`_2`): the reason
                         // says why
    StaleBook,           // a book whose source folder or archive is gone; the reason says
                         // whether the run pruned it
    RecordProblem,       // the output record could not be read, saved or kept in step
    // A new kind goes above this line and into GroupRunProblems (which fails
    // to compile without it); kRunProblemKindCount follows the last one.
  };
  Kind kind;
  std::string path;    // the page or folder concerned
  std::string reason;
};

// How many kinds there are, for the tests that render every one of them.
inline constexpr int kRunProblemKindCount = static_cast<int>(RunProblem::Kind::RecordProblem) + 1;

// The end of a run, in numbers.
struct RunSummary {
  int foldersConverted = 0;   // folders whose pages were listed and worked through
  int foldersSkipped = 0;
  int pagesConverted = 0;     // pages written to the output tree
  int pagesFailed = 0;
  int pagesCrushed = 0;       // of the converted pages, those pngcrush shrank
  int pagesNotCrushed = 0;    // of the converted pages, those kept unshrunk
  int pagesWarned = 0;        // of the converted pages, those with a library warning
  int pagesFound = 0;         // pages listed in the books the run visited
  // Pages of the checked books that were neither converted nor failed: the
  // run stopped (or the disk filled) first, or their folder could not be
  // read or their book not written. Converted + failed + these = every page the run was to do.
  int pagesNotConverted = 0;
  bool stopped = false;       // a stop was asked for before the end
  bool outputFull = false;    // the run stopped because the output file system is full
  std::vector<RunProblem> problems;  // every problem, in the order they came

  // Anything the user should look at: a failed page or folder, a step that
  // did not work out, or a warning.
  bool HasProblems() const { return !problems.empty() || stopped; }
};

// What a front end (the window, the command line) implements to follow a
// run. Every call comes from the thread that runs ConversionRun::
// RunConversion, in this order:
//   OnProgressRange, then either OnMessage (the run does not start; nothing
//   else follows) or OnRunStarted, any number of OnStatusText and OnProblem,
//   and last OnRunFinished.
// The progress count itself is not pushed: the front end polls
// ConversionRun::Progress() on its own clock (every 200 ms) from its own
// thread.
class RunObserver {
 public:
  virtual ~RunObserver() = default;

  // The progress bar's range: the scanned tree's pages, twice that with
  // crushing on (every page counts once converted, once crushed).
  virtual void OnProgressRange(int range) = 0;
  // Why the run cannot start, a message the user must act on: show it
  // (with an OK button) and stay idle.
  virtual void OnMessage(const std::string& text) = 0;
  // The run is on: disable starting another, start the progress clock.
  virtual void OnRunStarted() = 0;
  // "Crushing N images, please wait!", "Crushing complete!", and " " at the end.
  virtual void OnStatusText(const std::string& text) = 0;
  virtual void OnProblem(const RunProblem& problem) = 0;
  // The run is over and nothing of it runs any more: stop the clock, show
  // the progress once more, allow the next run.
  virtual void OnRunFinished(const RunSummary& summary) = 0;
};

#endif
