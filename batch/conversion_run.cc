#include "batch/conversion_run.h"

#include <boost/filesystem/operations.hpp>
#include <boost/format.hpp>
#include <boost/thread/thread.hpp>

#include "batch/crush_images.h"
#include "batch/folder_paths.h"
#include "batch/image_files.h"
#include "batch/kindle_files.h"
#include "batch/locale_priming.h"
#include "batch/output_folders.h"
#include "batch/pngcrush_command.h"
#include "batch/work_split.h"
#include "engine/convert_image.h"
#include "engine/settings_check.h"
#include "platform/program_location.h"

namespace fs = boost::filesystem;

namespace {

constexpr const char kNoPngcrushMessage[] =
    "Can not find pngcrush! Please place it in the same folder as the program or turn off "
    "crushing!";

// pngcrush runs in the scratch folder, so every path it gets must stand on
// its own; an absolute path also never starts with a dash.
std::string Absolute(const std::string& path) {
  return path.empty() ? path : fs::absolute(path).string();
}

// The engine's messages start with the file; the problem names it apart.
std::string ReasonFor(const std::string& page, const std::string& message) {
  const std::string prefix = page + ": ";
  return message.compare(0, prefix.size(), prefix) == 0 ? message.substr(prefix.size()) : message;
}

std::string LeafOf(const std::string& path) { return fs::path(path).filename().string(); }

}  // namespace

ConversionRun::ConversionRun(const FolderItem& tree, RunRequest request, RunObserver& observer)
    : m_tree(tree),
      m_observer(observer),
      m_settings(std::move(request.settings)),
      m_sourceFolder(Absolute(request.sourceFolder)),
      m_outputFolder(Absolute(request.outputFolder)),
      m_pngcrushPath(std::move(request.pngcrushPath)),
      m_imageCount(request.imageCount) {
  // Before the run's threads and the front end's progress clock format texts.
  PrimeLocaleForThreads();
}

std::optional<RunSummary> ConversionRun::RunConversion() {
  if (m_used || m_outputFolder.empty()) return std::nullopt;
  m_used = true;
  m_observer.OnProgressRange(ProgressRange(m_imageCount, m_settings.usePngcrush));
  if (!CheckBeforeStart()) return std::nullopt;
  m_observer.OnRunStarted();

  try {
    m_palette = BuildPalette(m_settings.targetPixels);
    const std::string rootOutput = RootOutputFolder(m_outputFolder, m_sourceFolder);
    if (auto error = EnsureFolder(rootOutput)) {
      Report({RunProblem::Kind::FolderSkipped, m_sourceFolder,
              "its output folder " + rootOutput + " can not be created: " + *error});
      ConvertChildren(m_tree, m_sourceFolder);
    } else {
      ConvertFolderItem(m_tree, rootOutput, m_sourceFolder);
    }
  } catch (const std::exception& error) {
    Report({RunProblem::Kind::RunAborted, m_sourceFolder, error.what()});
  }

  if (!m_scratchFolder.empty()) {
    boost::system::error_code error;
    fs::remove_all(m_scratchFolder, error);
    if (error) Report({RunProblem::Kind::ScratchNotRemoved, m_scratchFolder, error.message()});
  }
  m_summary.stopped = StopRequested();
  m_observer.OnStatusText(" ");
  m_observer.OnRunFinished(m_summary);
  return m_summary;
}

void ConversionRun::RequestStop() { m_stopRequested.store(true); }

ProgressView ConversionRun::Progress() const {
  int processed = 0;
  {
    boost::mutex::scoped_lock lock(m_progressMutex);
    processed = m_processedCount;
  }
  return MakeProgressView(processed, m_imageCount, m_settings.usePngcrush);
}

bool ConversionRun::CheckBeforeStart() {
  if (auto problem = CheckConversionSettings(m_settings)) {
    m_observer.OnMessage("The settings can not be used: " + *problem + ".");
    return false;
  }
  if (m_settings.usePngcrush) {
    if (m_pngcrushPath.empty() || !IsExecutableFile(m_pngcrushPath)) {
      m_observer.OnMessage(kNoPngcrushMessage);
      return false;
    }
    CrusherWords words = SplitCrusherOptions(m_settings.crusherOptions);
    if (words.error) {
      m_observer.OnMessage("The pngcrush options \"" + m_settings.crusherOptions +
                           "\" can not be read: " + *words.error);
      return false;
    }
    m_crusherWords = std::move(words.words);
  }
  if (auto refusal = CheckOutputRoot(m_sourceFolder, m_outputFolder, m_tree)) {
    m_observer.OnMessage(*refusal);
    return false;
  }
  boost::system::error_code error;
  fs::create_directories(m_outputFolder, error);
  if (error) {
    m_observer.OnMessage("Can not create the output folder " + m_outputFolder + ": " +
                         error.message());
    return false;
  }
  if (m_settings.usePngcrush) {
    const CreatedFolder scratch = CreateScratchFolder(m_outputFolder);
    if (scratch.error) {
      m_observer.OnMessage("Can not create the scratch folder " + scratch.path + ": " +
                           *scratch.error);
      return false;
    }
    m_scratchFolder = scratch.path;
  }
  return true;
}

void ConversionRun::ConvertFolderItem(const FolderItem& item, std::string outputFolder,
                                      std::string sourceFolder) {
  ConvertFolderPages(outputFolder, sourceFolder);
  ConvertChildren(item, sourceFolder);
}

void ConversionRun::ConvertFolderPages(const std::string& outputFolder,
                                       const std::string& sourceFolder) {
  if (StopRequested()) return;
  ImageListing listing = ListImageFiles(sourceFolder);
  if (listing.error) {
    Report({RunProblem::Kind::FolderSkipped, sourceFolder,
            "it can not be listed: " + *listing.error});
    return;
  }
  m_fileList = std::move(listing.names);
  {
    boost::mutex::scoped_lock lock(m_progressMutex);
    m_crushList.clear();
    m_folderFailures.clear();
    m_folderConverted = 0;
  }

  boost::thread_group workers;
  try {
    for (const FileRange& range :
         SplitFileRanges(static_cast<int>(m_fileList.size()), m_settings.numberOfThreads)) {
      workers.create_thread([this, range, sourceFolder, outputFolder] {
        ConvertFileRange(range.first, range.last, sourceFolder, outputFolder);
      });
    }
  } catch (...) {
    workers.join_all();
    throw;
  }
  workers.join_all();

  // The workers are gone: what they shared is the run thread's alone again.
  m_summary.pagesConverted += m_folderConverted;
  for (RunProblem& failure : m_folderFailures) Report(std::move(failure));
  ++m_summary.foldersConverted;

  if (m_settings.usePngcrush && !m_fileList.empty()) {
    if (!m_crushList.empty()) CrushFolder(outputFolder);
    // Every page of the folder has had its turn at pngcrush, crushed or
    // not, so the second half of the bar moves on by all of them.
    AddToProcessedCount(static_cast<int>(m_fileList.size()));
  }
  if (m_settings.createKindleFiles && !m_fileList.empty()) {
    if (auto error = WriteKindleFiles(outputFolder)) {
      Report({RunProblem::Kind::KindleFilesFailed, outputFolder, *error});
    }
  }
}

void ConversionRun::ConvertChildren(const FolderItem& item, const std::string& sourceFolder) {
  for (const FolderItem& child : item.Children()) {
    if (StopRequested()) return;
    // Read now, not at the start: the user may still change it.
    if (!child.IsChecked()) continue;
    const std::string childSource = JoinPath(sourceFolder, child.Name());
    const CreatedFolder output = CreateChildOutputFolder(m_outputFolder, child.Name());
    if (output.error) {
      Report({RunProblem::Kind::FolderSkipped, childSource,
              "its output folder " + output.path + " can not be created: " + *output.error});
      ConvertChildren(child, childSource);
      continue;
    }
    ConvertFolderItem(child, output.path, childSource);
  }
}

void ConversionRun::ConvertFileRange(int first, int last, std::string sourceFolder,
                                     std::string outputFolder) {
  for (int position = first; position < last; ++position) {
    if (StopRequested()) return;
    const std::string name = PageFileName(position);
    const std::string target =
        JoinPath(m_settings.usePngcrush ? m_scratchFolder : outputFolder, name);
    const std::string page = JoinPath(sourceFolder, m_fileList[static_cast<size_t>(position)]);
    try {
      ConvertImage(m_settings, m_palette, page, target);
      boost::mutex::scoped_lock lock(m_progressMutex);
      if (m_settings.usePngcrush) m_crushList.push_back(target);
      ++m_processedCount;
      ++m_folderConverted;
    } catch (const std::exception& error) {
      // The page's number stays unused; the bar still moves past it.
      boost::mutex::scoped_lock lock(m_progressMutex);
      m_folderFailures.push_back(
          {RunProblem::Kind::PageFailed, page, ReasonFor(page, error.what())});
      ++m_processedCount;
    }
  }
}

void ConversionRun::CrushFolder(const std::string& outputFolder) {
  if (StopRequested()) {
    for (const std::string& page : m_crushList) KeepUnshrunk(page, outputFolder, "");
    return;
  }
  m_observer.OnStatusText(
      (boost::format("Crushing %1% images, please wait!") % m_crushList.size()).str());
  // A page left from an earlier run into the same folder would pass for a
  // shrunk copy; it is about to be replaced anyway.
  for (const std::string& page : m_crushList) {
    boost::system::error_code error;
    fs::remove(JoinPath(outputFolder, LeafOf(page)), error);
  }

  CrushRequest request;
  request.pngcrushPath = m_pngcrushPath;
  request.optionWords = m_crusherWords;
  request.outputFolder = outputFolder;
  request.workingFolder = m_scratchFolder;
  request.slotCount = m_settings.numberOfThreads;
  const CrushReport report = CrushImages(request, m_crushList);

  m_summary.pagesCrushed += static_cast<int>(report.crushed.size());
  for (const CrushFailure& failure : report.failures) {
    KeepUnshrunk(failure.file, outputFolder, failure.reason);
  }
  // Done with; the scratch folder holds one folder's pages at most.
  for (const std::string& page : m_crushList) {
    boost::system::error_code error;
    fs::remove(page, error);
  }
  m_observer.OnStatusText("Crushing complete!");
}

void ConversionRun::KeepUnshrunk(const std::string& scratchPage, const std::string& outputFolder,
                                 const std::string& crushReason) {
  const std::string target = JoinPath(outputFolder, LeafOf(scratchPage));
  boost::system::error_code error;
  fs::copy_file(scratchPage, target, fs::copy_options::overwrite_existing, error);
  if (error) {
    --m_summary.pagesConverted;
    std::string reason = "the page could not be kept: " + error.message();
    if (!crushReason.empty()) reason = crushReason + ", and " + reason;
    Report({RunProblem::Kind::PageFailed, target, reason});
    return;
  }
  ++m_summary.pagesNotCrushed;
  if (!crushReason.empty()) {
    Report({RunProblem::Kind::CrushFailed, target, crushReason + "; the page is kept unshrunk"});
  }
}

void ConversionRun::AddToProcessedCount(int steps) {
  boost::mutex::scoped_lock lock(m_progressMutex);
  m_processedCount += steps;
}

void ConversionRun::Report(RunProblem problem) {
  if (problem.kind == RunProblem::Kind::PageFailed) ++m_summary.pagesFailed;
  if (problem.kind == RunProblem::Kind::FolderSkipped) ++m_summary.foldersSkipped;
  m_observer.OnProblem(problem);
  m_summary.problems.push_back(std::move(problem));
}
