#include "cli/cli_run.h"

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>
#include <utility>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <boost/filesystem/operations.hpp>

#include "batch/background_run.h"
#include "batch/folder_paths.h"
#include "batch/output_folders.h"
#include "batch/printable_text.h"
#include "batch/run_report.h"
#include "batch/run_request.h"
#include "batch/run_verdict.h"
#include "batch/scan_folder_tree.h"
#include "cli/console.h"
#include "cli/console_observer.h"
#include "cli/console_stop_signals.h"
#include "cli/summary_text.h"
#include "source/archive_name.h"

namespace fs = boost::filesystem;

namespace {

// How long a second stop signal waits for the run to wind down.
constexpr std::chrono::seconds kQuitGrace{2};

enum class SourceKind { kFolder, kArchive, kNeither };

SourceKind KindOfSource(const std::string& source) {
  boost::system::error_code error;
  const fs::file_status status = fs::status(source, error);
  if (fs::is_directory(status)) return SourceKind::kFolder;
  // A PDF is a book in one file, as an archive is.
  if (fs::is_regular_file(status) && IsBookFileName(FolderLeafName(source))) {
    return SourceKind::kArchive;
  }
  return SourceKind::kNeither;
}

// Unchecks the --exclude folders; the first that names no folder of the tree.
std::optional<std::string> ApplyExcludes(const CliOptions& options, FolderScan& scan) {
  for (const std::string& exclude : options.excludes) {
    if (!exclude.empty() && exclude.front() == '/') {
      return "--exclude " + exclude + ": give the folder relative to SOURCE";
    }
    FolderItem* item = FindFolderItem(scan.root, exclude);
    if (item == &scan.root) return "--exclude " + exclude + ": SOURCE itself can not be left out";
    if (!item) return "--exclude " + exclude + ": there is no such folder in SOURCE";
    item->SetChecked(false);
  }
  return std::nullopt;
}

// The second stop signal. The user wants out now, but a page cut off in the
// middle of its write would be left under a temporary name, and the run's
// staging folder with it. The run already has the stop (the first signal),
// ends its pngcrush children itself (each leads its own process group, so
// the terminal's signal never reached them) and removes its staging folder
// on the way out; it gets a short grace for that. Past the grace the program
// ends anyway: what is left is only ever under a temporary name, never a
// final one, and the next run into the same output root clears a leftover
// staging folder.
[[noreturn]] void QuitAfterGrace(BackgroundRun& run) {
  run.RequestStop();
  const auto deadline = std::chrono::steady_clock::now() + kQuitGrace;
  while (!run.Finished() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  _exit(kExitStopped);
}

// A pipe the run thread writes one byte into as its last act.
class RunEndedPipe {
 public:
  RunEndedPipe() {
    if (pipe2(m_fds, O_CLOEXEC | O_NONBLOCK) != 0) m_fds[0] = m_fds[1] = -1;
  }
  ~RunEndedPipe() {
    for (const int fd : m_fds) {
      if (fd >= 0) close(fd);
    }
  }
  RunEndedPipe(const RunEndedPipe&) = delete;
  RunEndedPipe& operator=(const RunEndedPipe&) = delete;

  // Without a pipe the loop still sees the end at its next tick.
  int ReadFd() const { return m_fds[0]; }
  void Notify() const {
    const unsigned char byte = 1;
    if (m_fds[1] >= 0) {
      const ssize_t written = write(m_fds[1], &byte, 1);
      (void)written;
    }
  }

 private:
  int m_fds[2] = {-1, -1};
};

}  // namespace

std::optional<std::string> NormalizeFolderArgument(const std::string& folder) {
  fs::path path(folder);
  if (path.is_relative()) {
    char* current = getcwd(nullptr, 0);
    if (current == nullptr) return std::nullopt;
    path = fs::path(current) / path;
    std::free(current);
  }
  std::string text = path.lexically_normal().string();
  // lexically_normal leaves "/." for a trailing separator.
  while (text.size() > 2 && text.compare(text.size() - 2, 2, "/.") == 0) {
    text.erase(text.size() - 2);
  }
  return WithoutTrailingSeparators(text);
}

namespace {

// Why SOURCE and --output can not be used as given, or nothing.
std::optional<std::string> ArgumentProblem(const CliOptions& options,
                                           const std::optional<std::string>& source,
                                           const std::optional<std::string>& output) {
  if (!source || !output) {
    return "the current folder no longer exists: give SOURCE" +
           std::string(options.output ? " and --output" : "") + " as absolute paths";
  }
  const SourceKind kind = KindOfSource(*source);
  if (kind == SourceKind::kNeither) {
    return options.source + " is neither a folder, a comic archive nor a PDF";
  }
  if (kind == SourceKind::kArchive && !options.excludes.empty()) {
    return "--exclude " + options.excludes.front() +
           ": SOURCE is a book file, it has no folders to leave out";
  }
  return std::nullopt;
}

// Follows the run until it ends, showing its progress: the first stop
// signal, or standard output that can no longer be written, asks it to
// stop; the second quits. Whether a stop was asked for.
bool FollowRun(BackgroundRun& run, ConsoleStopSignals& signals, const RunEndedPipe& ended,
               StandardOutput& out, Console& console, const ConsoleObserver& observer,
               const std::function<void()>& showProgress) {
  // Standard output that can no longer be written (its reader gone, its
  // disk full) is a stop as a signal is: nobody would see the rest, and
  // the staging folder and pngcrush children must not be left behind.
  bool stopAsked = false;
  bool outputLost = false;
  while (!run.Finished()) {
    const int signal =
        WaitForFdOrStop(signals, ended.ReadFd(), POLLIN, 200) == FdWait::kStopSignal
            ? signals.Take()
            : 0;
    out.CheckReader();
    const bool lostNow = !outputLost && out.Failed();
    if (lostNow) {
      outputLost = true;
      out.ReportFailure();
    }
    if (signal != 0 && stopAsked) QuitAfterGrace(run);
    if ((signal != 0 || lostNow) && !stopAsked) {
      stopAsked = true;
      run.RequestStop();
      console.PrintError(lostNow ? "stopping after the pages being converted"
                                 : "stopping after the pages being converted (once more to quit "
                                   "at once)");
    }
    if (observer.RunStarted()) showProgress();
  }
  return stopAsked;
}

// Says which folders the scan skipped and unchecks the --exclude ones;
// false (and said) when an --exclude names none.
bool SaySkippedAndExclude(const CliOptions& options, FolderScan& scan, Console& console) {
  for (const SkippedFolder& skipped : scan.skippedFolders) {
    console.PrintError("folder skipped: " + PrintableText(skipped.path) + ": " +
                       PrintableText(skipped.reason));
  }
  if (auto problem = ApplyExcludes(options, scan)) {
    console.PrintError(*problem);
    return false;
  }
  return true;
}

// The run's summary on standard output; the exit status.
int PrintSummary(const RunSummary& summary, const FolderScan& scan, const SummaryContext& context,
                 Console& console, StandardOutput& out) {
  console.PrintLine(SummaryText(
      summary, GroupRunProblems(summary, scan.skippedFolders, scan.warnings), context));
  if (out.Failed()) {
    out.ReportFailure();
    return kExitStopped;
  }
  return ExitStatusOf(VerdictOf(summary, scan.skippedFolders.size()));
}

}  // namespace

int RunCommandLineConversion(const CliOptions& options, const ConversionSettings& settings,
                             ConsoleStopSignals& signals, StandardOutput& out) {
  Console console(isatty(STDOUT_FILENO) == 1, out);
  const std::optional<std::string> source = NormalizeFolderArgument(options.source);
  const std::optional<std::string> output =
      options.output ? NormalizeFolderArgument(*options.output) : source;
  if (const std::optional<std::string> problem = ArgumentProblem(options, source, output)) {
    console.PrintError(*problem);
    return kExitUsage;
  }

  FolderScan scan = ScanFolderTree(*source, settings.allImageTypes);
  if (!SaySkippedAndExclude(options, scan, console)) return kExitUsage;

  const std::string outputRoot = options.output ? *output : DefaultOutputFolder(*source);
  ConsoleObserver observer(console);
  std::string failure;  // written by the run thread as its last act, read after Join
  // The run's end wakes the loop below at once instead of at its next tick.
  const RunEndedPipe ended;
  RunRequest request = MakeRunRequest(*source, outputRoot, settings, scan.imageCount);
  request.prune = options.prune;
  // The run's thread, and the workers it starts, leave the stop signals to
  // this one.
  std::optional<StopSignalsKeptFromNewThreads> keptFromRun;
  keptFromRun.emplace();
  BackgroundRun run(scan.root, std::move(request), observer,
                    [&failure, &ended](const std::string& what) {
                      failure = what;
                      ended.Notify();
                    });
  keptFromRun.reset();
  const auto start = std::chrono::steady_clock::now();
  auto elapsed = [&start] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  auto showProgress = [&] {
    const ProgressView view = run.Progress();
    console.ShowProgress({view.shownDone, view.total, elapsed()});
  };

  const bool stopAsked = FollowRun(run, signals, ended, out, console, observer, showProgress);
  const std::optional<RunSummary> summary = run.Join();
  if (!failure.empty()) {
    console.EndProgress();
    console.PrintError("the run ended on an unexpected error: " + failure);
    return kExitSomeFailed;
  }
  // No summary and no failure: the run did not start, and said why.
  if (!summary) return stopAsked ? kExitStopped : kExitUsage;

  showProgress();
  console.EndProgress();
  SummaryContext context;
  context.source = *source;
  context.outputRoot = outputRoot;
  context.crushing = settings.usePngcrush;
  context.scanSkipped = static_cast<int>(scan.skippedFolders.size());
  context.seconds = elapsed();
  return PrintSummary(*summary, scan, context, console, out);
}
