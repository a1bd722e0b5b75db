#include "cli/cli_run.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <ctime>
#include <optional>
#include <unistd.h>

#include <boost/filesystem/operations.hpp>
#include <boost/thread/thread.hpp>

#include "batch/conversion_run.h"
#include "batch/folder_paths.h"
#include "batch/output_folders.h"
#include "batch/pngcrush_command.h"
#include "batch/scan_folder_tree.h"
#include "cli/console.h"
#include "cli/console_observer.h"
#include "cli/summary_text.h"
#include "platform/program_location.h"

namespace fs = boost::filesystem;

namespace {

sigset_t StopSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  return signals;
}

// Waits up to `milliseconds` for SIGINT or SIGTERM; the signal, or 0.
int WaitForStopSignal(int milliseconds) {
  const sigset_t signals = StopSignals();
  timespec timeout{};
  timeout.tv_sec = milliseconds / 1000;
  timeout.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
  const int signal = sigtimedwait(&signals, nullptr, &timeout);
  return signal > 0 ? signal : 0;
}

// The second stop signal: end as the signal would have ended the program.
[[noreturn]] void DieOf(int signal) {
  std::signal(signal, SIG_DFL);
  sigset_t just;
  sigemptyset(&just);
  sigaddset(&just, signal);
  pthread_sigmask(SIG_UNBLOCK, &just, nullptr);
  raise(signal);
  std::_Exit(128 + signal);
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

}  // namespace

std::string NormalizeFolderArgument(const std::string& folder) {
  fs::path path = fs::absolute(folder).lexically_normal();
  std::string text = path.string();
  // lexically_normal leaves "/." for a trailing separator.
  while (text.size() > 2 && text.compare(text.size() - 2, 2, "/.") == 0) {
    text.erase(text.size() - 2);
  }
  return WithoutTrailingSeparators(text);
}

int RunCommandLineConversion(const CliOptions& options, const ConversionSettings& settings) {
  Console console(isatty(STDOUT_FILENO) == 1);
  const std::string source = NormalizeFolderArgument(options.source);
  boost::system::error_code error;
  if (!fs::is_directory(fs::status(source, error))) {
    console.PrintError(options.source + " is not a folder");
    return kExitUsage;
  }

  FolderScan scan = ScanFolderTree(source);
  for (const SkippedFolder& skipped : scan.skippedFolders) {
    console.PrintError("folder skipped: " + skipped.path + ": " + skipped.reason);
  }
  if (auto problem = ApplyExcludes(options, scan)) {
    console.PrintError(*problem);
    return kExitUsage;
  }

  RunRequest request;
  request.sourceFolder = source;
  request.outputFolder =
      options.output ? NormalizeFolderArgument(*options.output) : DefaultOutputFolder(source);
  request.pngcrushPath = LocatePngcrush(ProgramFolder());
  request.settings = settings;
  request.imageCount = scan.imageCount;
  const std::string outputRoot = request.outputFolder;

  ConsoleObserver observer(console);
  ConversionRun run(scan.root, std::move(request), observer);
  std::optional<RunSummary> summary;
  const auto start = std::chrono::steady_clock::now();
  auto elapsed = [&start] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  auto showProgress = [&] {
    const ProgressView view = run.Progress();
    console.ShowProgress({view.shownDone, view.total, elapsed()});
  };

  std::atomic<bool> finished{false};
  boost::thread runner([&run, &summary, &finished] {
    summary = run.RunConversion();
    finished = true;
  });
  bool stopAsked = false;
  while (!finished) {
    if (const int signal = WaitForStopSignal(200)) {
      if (stopAsked) DieOf(signal);
      stopAsked = true;
      run.RequestStop();
      console.PrintError(
          "stopping after the pages being converted (once more to quit at once)");
    }
    if (observer.RunStarted()) showProgress();
  }
  runner.join();
  if (!summary) return kExitUsage;

  showProgress();
  console.EndProgress();
  console.PrintLine(
      SummaryText(*summary, scan.skippedFolders, outputRoot, settings.usePngcrush, elapsed()));
  const bool allConverted = !summary->HasProblems() && scan.skippedFolders.empty();
  return allConverted ? kExitAllConverted : kExitSomeFailed;
}
