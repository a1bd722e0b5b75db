#include "batch/conversion_run.h"

#include <stdlib.h>

#include <algorithm>
#include <exception>
#include <regex>
#include <thread>

#include <boost/filesystem/operations.hpp>
#include <boost/format.hpp>

#include "batch/crush_images.h"
#include "batch/folder_paths.h"
#include "batch/kindle_files.h"
#include "batch/locale_priming.h"
#include "batch/output_folders.h"
#include "batch/page_queue.h"
#include "batch/pngcrush_command.h"
#include "batch/scan_folder_tree.h"
#include "engine/convert_image.h"
#include "engine/page_error.h"
#include "engine/page_reader.h"
#include "engine/settings_check.h"
#include "engine/write_error.h"
#include "platform/program_location.h"
#include "source/image_files.h"
#include "source/page_source.h"

namespace fs = boost::filesystem;

namespace {

constexpr const char kNoPngcrushMessage[] =
    "Can not find pngcrush! Please place it in the same folder as the program or turn off "
    "crushing!\n"
    "Install it with \"apt install pngcrush\", or convert without crushing (--no-crush on the "
    "command line, the \"Use pngcrush\" box of the Options).";

// pngcrush runs in the staging folder, so every path it gets must stand on
// its own; an absolute path also never starts with a dash. A current folder
// that is gone makes no path absolute: it stays as given, and the checks
// that follow refuse it.
std::string Absolute(const std::string& path) {
  if (path.empty() || fs::path(path).is_absolute()) return path;
  boost::system::error_code error;
  const fs::path current = fs::current_path(error);
  return error ? path : fs::absolute(path, current).string();
}

// The engine's messages start with the file; the problem names it apart.
std::string ReasonFor(const std::string& page, const std::string& message) {
  const std::string prefix = page + ": ";
  return message.compare(0, prefix.size(), prefix) == 0 ? message.substr(prefix.size()) : message;
}

std::string ProvisionalPageName(int position, std::size_t output) {
  return "p" + std::to_string(position) + "-" + std::to_string(output) + ".png";
}

// What a folder book of Vellora's holds: pages and its bookkeeping files.
// Anything else in it was put there by someone else, and the book is then
// no longer ours to replace.
bool HoldsOnlyBookFiles(const std::string& folder) {
  static const std::regex kPageName("[0-9]{6,}\\.png");
  const std::string own = FolderLeafName(folder);
  boost::system::error_code error;
  fs::directory_iterator entry(folder, error);
  for (; !error && entry != fs::directory_iterator(); entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    const bool bookFile =
        std::regex_match(name, kPageName) || name == own + ".manga" || name == own + ".manga_save";
    boost::system::error_code statusError;
    if (!bookFile || !fs::is_regular_file(entry->symlink_status(statusError))) return false;
  }
  return !error;
}

// The pages of the books a run over `item` will convert: its own, and its
// checked children's.
int CheckedPageTotal(const FolderItem& item) {
  int total = item.PageCount();
  for (const FolderItem& child : item.Children()) {
    if (child.IsChecked()) total += CheckedPageTotal(child);
  }
  return total;
}

std::string ListedNames(const std::vector<std::string>& names) {
  constexpr std::size_t kShown = 5;
  std::string text;
  for (std::size_t i = 0; i < names.size() && i < kShown; ++i) text += (i ? ", " : "") + names[i];
  if (names.size() > kShown) text += (boost::format(" and %1% more") % (names.size() - kShown)).str();
  return text;
}

}  // namespace

ConversionRun::ConversionRun(const FolderItem& tree, RunRequest request, RunObserver& observer)
    : m_tree(tree),
      m_observer(observer),
      m_settings(std::move(request.settings)),
      m_sourceFolder(Absolute(request.sourceFolder)),
      m_outputFolder(Absolute(request.outputFolder)),
      m_pngcrushPath(std::move(request.pngcrushPath)),
      m_format(BookFormatOf(m_settings.format)),
      m_pageTotal(CheckedPageTotal(tree)) {
  m_pageFormat.bitDepth = m_settings.pngBitDepth;
  m_pageFormat.levels = m_settings.targetPixels;
  // Before the run's threads and the front end's progress clock format texts.
  PrimeLocaleForThreads();
}

std::optional<RunSummary> ConversionRun::RunConversion() {
  if (m_used || m_outputFolder.empty()) return std::nullopt;
  m_used = true;
  m_observer.OnProgressRange(ProgressRange(m_pageTotal, m_settings.usePngcrush));
  if (!CheckBeforeStart() || !PrepareOutputRoot()) return std::nullopt;
  m_observer.OnRunStarted();

  try {
    m_palette = BuildPalette(m_settings.targetPixels);
    const std::string rootName = m_tree.IsArchive() ? ArchiveBookName(m_tree.Name())
                                                    : FolderLeafName(m_sourceFolder);
    ConvertItem(m_tree, m_sourceFolder, "", BookOutputName(rootName, m_format));
  } catch (const std::exception& error) {
    Report({RunProblem::Kind::RunAborted, m_sourceFolder, error.what()});
  }
  FinishOutputRoot();

  m_summary.stopped = m_stopRequested.load();
  m_summary.outputFull = m_outputFull.load();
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
  return MakeProgressView(processed, m_pageTotal, m_settings.usePngcrush);
}

// Everything that can refuse the run is asked here, before anything is
// written.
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
  if (m_outputFolder.front() != '/' || m_sourceFolder.front() != '/') {
    m_observer.OnMessage("Can not tell where " + m_outputFolder +
                         " is: the current folder is gone. Please give full paths.");
    return false;
  }
  if (auto refusal = CheckOutputRoot(m_sourceFolder, m_outputFolder, m_tree)) {
    m_observer.OnMessage(*refusal);
    return false;
  }
  if (auto problem = OutputRecord::Load(m_outputFolder, m_record)) {
    m_observer.OnMessage("Can not read what Vellora made in " + m_outputFolder + ": " + *problem);
    return false;
  }
  const std::string rootName = m_tree.IsArchive() ? ArchiveBookName(m_tree.Name())
                                                  : FolderLeafName(m_sourceFolder);
  const std::string rootOutput = BookOutputName(rootName, m_format);
  boost::system::error_code error;
  if (fs::exists(fs::symlink_status(JoinPath(m_outputFolder, rootOutput), error)) &&
      !IsOwnBook(rootOutput, "")) {
    m_observer.OnMessage(
        (boost::format("Can not convert into %1%: %2% is there already and holds files that "
                       "Vellora did not make for %3%. Please move it away or choose another "
                       "output folder!") %
         m_outputFolder % JoinPath(m_outputFolder, rootOutput) % m_sourceFolder)
            .str());
    return false;
  }
  return true;
}

bool ConversionRun::PrepareOutputRoot() {
  boost::system::error_code error;
  fs::create_directories(m_outputFolder, error);
  if (error) {
    m_observer.OnMessage("Can not create the output folder " + m_outputFolder + ": " +
                         error.message());
    return false;
  }
  if (auto problem = OutputRootLock::Acquire(m_outputFolder, m_lock)) {
    m_observer.OnMessage("Can not convert into " + m_outputFolder + ": " + *problem);
    return false;
  }
  // Read again under the lock: a run that ended meanwhile may have changed it.
  if (auto problem = OutputRecord::Load(m_outputFolder, m_record)) {
    m_observer.OnMessage("Can not read what Vellora made in " + m_outputFolder + ": " + *problem);
    return false;
  }
  // Staging that a killed run left: ours by the record, and no run holds it
  // now that we hold the root.
  for (const std::string& leftover : std::vector<std::string>(m_record.StagingFolders())) {
    fs::remove_all(JoinPath(m_outputFolder, leftover), error);
    if (!error) m_record.RemoveStaging(leftover);
  }
  std::string pattern = JoinPath(m_outputFolder, ".vellora-staging-XXXXXX");
  if (mkdtemp(pattern.data()) == nullptr) {
    m_observer.OnMessage("Can not create the staging folder in " + m_outputFolder + ": " +
                         std::strerror(errno));
    return false;
  }
  m_stagingFolder = pattern;
  m_record.AddStaging(FolderLeafName(m_stagingFolder));
  if (auto problem = m_record.Save(m_outputFolder)) {
    fs::remove_all(m_stagingFolder, error);
    m_observer.OnMessage("Can not write into " + m_outputFolder + ": " + *problem);
    return false;
  }
  return true;
}

void ConversionRun::FinishOutputRoot() {
  boost::system::error_code error;
  fs::remove_all(m_stagingFolder, error);
  if (error) {
    Report({RunProblem::Kind::ScratchNotRemoved, m_stagingFolder, error.message()});
  } else {
    m_record.RemoveStaging(FolderLeafName(m_stagingFolder));
    if (auto problem = m_record.Save(m_outputFolder)) {
      Report({RunProblem::Kind::RunAborted, m_outputFolder, *problem});
    }
  }
  m_lock = OutputRootLock();  // the next run may come
}

bool ConversionRun::IsOwnBook(const std::string& outputName,
                              const std::string& relativePath) const {
  const RecordedBook* recorded = m_record.FindByName(outputName);
  if (!recorded || recorded->sourceRoot != m_sourceFolder ||
      recorded->sourcePath != relativePath) {
    return false;
  }
  const std::string path = JoinPath(m_outputFolder, outputName);
  boost::system::error_code error;
  const fs::file_status status = fs::symlink_status(path, error);
  if (m_format == BookFormat::kFolder) return fs::is_directory(status) && HoldsOnlyBookFiles(path);
  return fs::is_regular_file(status);
}

std::optional<std::string> ConversionRun::ChooseChildName(const std::string& base,
                                                          const std::string& relativePath) {
  for (int n = 1; n < 100000; ++n) {
    const std::string name = BookOutputName(n == 1 ? base : base + "_" + std::to_string(n), m_format);
    if (m_namesTaken.count(name)) continue;
    boost::system::error_code error;
    const bool exists = fs::exists(fs::symlink_status(JoinPath(m_outputFolder, name), error));
    if (error && error != boost::system::errc::no_such_file_or_directory) return std::nullopt;
    if (!exists || IsOwnBook(name, relativePath)) return name;
  }
  return std::nullopt;
}

void ConversionRun::ConvertItem(const FolderItem& item, const std::string& sourcePath,
                                const std::string& relativePath, const std::string& outputName) {
  if (Halted()) return;
  m_namesTaken.insert(outputName);
  ConvertBook(item, sourcePath, relativePath, outputName);
  ConvertChildren(item, sourcePath, relativePath);
}

void ConversionRun::ConvertChildren(const FolderItem& item, const std::string& sourcePath,
                                    const std::string& relativePath) {
  for (const FolderItem& child : item.Children()) {
    if (Halted()) return;
    // Read now, not at the start: the user may still change it.
    if (!child.IsChecked()) continue;
    const std::string childSource = JoinPath(sourcePath, child.Name());
    const std::string childRelative =
        relativePath.empty() ? child.Name() : relativePath + "/" + child.Name();
    const std::string base = child.IsArchive() ? ArchiveBookName(child.Name()) : child.Name();
    const std::optional<std::string> name = ChooseChildName(base, childRelative);
    if (!name) {
      Report({RunProblem::Kind::FolderSkipped, childSource,
              "no free name for its book in " + m_outputFolder});
      ConvertChildren(child, childSource, childRelative);
      continue;
    }
    ConvertItem(child, childSource, childRelative, *name);
  }
}

void ConversionRun::ConvertBook(const FolderItem& item, const std::string& sourcePath,
                                const std::string& relativePath, const std::string& outputName) {
  const PageSource source = item.IsArchive()
                                ? PageSource::ForArchive(sourcePath)
                                : PageSource::ForFolder(sourcePath, m_settings.allImageTypes);
  if (source.Error()) {
    Report({RunProblem::Kind::FolderSkipped, sourcePath,
            "it can not be read: " + *source.Error()});
    return;
  }
  if (!source.NotPages().empty()) {
    Report({RunProblem::Kind::NotPages, sourcePath,
            (boost::format("%1% %2%: %3%") % source.NotPages().size() %
             (source.NotPages().size() == 1 ? "file" : "files") % ListedNames(source.NotPages()))
                .str()});
  }
  for (const std::string& remark : source.Remarks()) {
    Report({RunProblem::Kind::NotPages, sourcePath, remark});
  }
  m_summary.pagesFound += source.PageCount();
  // An empty folder still gets its (empty) book folder, as the flat layout
  // always had; an empty book file would be no book.
  if (source.PageCount() == 0 && m_format != BookFormat::kFolder) return;

  const std::string title = outputName.substr(0, outputName.size() - (BookOutputName("", m_format).size()));
  StagedBook book;
  if (auto problem =
          StagedBook::Create(m_stagingFolder, ++m_bookCount, outputName, title, m_format, book)) {
    Report({RunProblem::Kind::FolderSkipped, sourcePath, *problem});
    return;
  }

  std::vector<PageOutcome> outcomes(static_cast<size_t>(source.PageCount()));
  const bool complete = ConvertPages(source, book, outcomes);
  // The workers are gone: what they shared is the run thread's alone again.
  for (RunProblem& problem : m_bookProblems) Report(std::move(problem));
  m_bookProblems.clear();
  if (!complete) return;  // stopped, or the disk is full: the book is left unpublished

  const std::vector<BookPage> pages = NumberPages(book, outcomes);
  const int converted = static_cast<int>(
      std::count_if(outcomes.begin(), outcomes.end(), [](const PageOutcome& o) { return !o.failed; }));
  m_summary.pagesConverted += converted;
  ++m_summary.foldersConverted;
  if (m_settings.usePngcrush && source.PageCount() > 0) {
    if (!pages.empty()) CrushBook(book, pages);
    // Every page of the book has had its turn at pngcrush, crushed or not,
    // so the second half of the bar moves on by all of them.
    AddToProcessedCount(source.PageCount());
  }
  if (m_format == BookFormat::kFolder && m_settings.createKindleFiles && source.PageCount() > 0) {
    if (auto error = WriteKindleFiles(book.PagesFolder(), title)) {
      Report({RunProblem::Kind::KindleFilesFailed, JoinPath(m_outputFolder, outputName), *error});
    }
  }

  // The name was free or ours when the book began; whatever took it since
  // is not ours to replace.
  boost::system::error_code error;
  if (fs::exists(fs::symlink_status(JoinPath(m_outputFolder, outputName), error)) &&
      !IsOwnBook(outputName, relativePath)) {
    Report({RunProblem::Kind::FolderSkipped, sourcePath,
            JoinPath(m_outputFolder, outputName) +
                " was taken meanwhile by something Vellora did not make; the book is not written"});
    m_summary.pagesConverted -= converted;
    --m_summary.foldersConverted;
    return;
  }
  BookInfo info;
  info.title = title;
  info.rightToLeft = m_settings.rightToLeft;
  info.blackAndWhite = !m_settings.keepColorPictures;
  if (auto problem = book.Publish(m_outputFolder, pages, info)) {
    Report({RunProblem::Kind::FolderSkipped, sourcePath, *problem});
    m_summary.pagesConverted -= converted;
    --m_summary.foldersConverted;
    return;
  }
  m_record.PutBook({outputName, m_sourceFolder, relativePath});
  if (auto problem = m_record.Save(m_outputFolder)) {
    Report({RunProblem::Kind::RunAborted, m_outputFolder, *problem});
  }
}

bool ConversionRun::ConvertPages(const PageSource& source, const StagedBook& book,
                                 std::vector<PageOutcome>& outcomes) {
  const int workerCount =
      std::max(1, std::min({m_settings.numberOfThreads, source.PageCount(), kMaxThreadCount}));
  PageQueue queue(static_cast<size_t>(workerCount) * 2);
  std::vector<std::thread> workers;
  try {
    for (int i = 0; i < workerCount && source.PageCount() > 0; ++i) {
      workers.emplace_back([this, &queue, &book, &outcomes] {
        ConvertQueuedPages(queue, book.PagesFolder(), outcomes);
      });
    }
    int delivered = 0;
    source.Feed([&](SourcePage page) {
      if (Halted()) return false;
      ++delivered;
      return queue.Push(std::move(page));
    });
    if (Halted()) {
      queue.Abandon();
    } else {
      queue.Close();
    }
    for (std::thread& worker : workers) worker.join();
    // A stop after the last page still gives a whole book; a full disk
    // never does.
    return !m_outputFull.load() && delivered == source.PageCount() &&
           std::all_of(outcomes.begin(), outcomes.end(),
                       [](const PageOutcome& outcome) { return outcome.done; });
  } catch (...) {
    queue.Abandon();
    for (std::thread& worker : workers) worker.join();
    throw;
  }
}

void ConversionRun::ConvertQueuedPages(PageQueue& queue, const std::string& folder,
                                       std::vector<PageOutcome>& outcomes) {
  while (std::optional<SourcePage> page = queue.Pop()) {
    if (Halted()) continue;  // drained without work
    PageOutcome outcome;
    outcome.done = true;
    std::vector<RunProblem> problems;
    try {
      if (page->error) throw PageError(page->name, *page->error);
      DecodedPage decoded =
          page->path.empty()
              ? DecodePageBytes(page->entry, page->bytes.data(), page->bytes.size())
              : DecodePageFile(page->path);
      page->bytes = {};  // the decoded image is all that is needed now
      for (const std::string& warning : decoded.warnings) {
        problems.push_back({RunProblem::Kind::PageWarning, page->name, warning});
      }
      std::vector<VImage> outputs =
          ConvertPageImage(m_settings, m_palette, std::move(decoded.image), page->name);
      for (std::size_t k = 0; k < outputs.size(); ++k) {
        WritePngPage(outputs[k], JoinPath(folder, ProvisionalPageName(page->position, k)),
                     m_pageFormat);
        outcome.sizes.emplace_back(outputs[k].width(), outputs[k].height());
      }
    } catch (const WriteError& error) {
      if (error.diskFull() && !m_outputFull.exchange(true)) {
        problems.push_back({RunProblem::Kind::OutputFull, m_outputFolder,
                            ReasonFor(page->name, error.what()) +
                                "; the run stopped after the pages in flight"});
      }
      outcome.failed = true;
      if (!error.diskFull()) {
        problems.push_back({RunProblem::Kind::PageFailed, page->name,
                            ReasonFor(page->name, error.what())});
      }
    } catch (const std::exception& error) {
      outcome.failed = true;
      problems.push_back({RunProblem::Kind::PageFailed, page->name,
                          ReasonFor(page->name, error.what())});
    }
    // The page's number stays unused when it failed; the bar moves past it.
    boost::mutex::scoped_lock lock(m_progressMutex);
    outcomes[static_cast<size_t>(page->position)] = std::move(outcome);
    for (RunProblem& problem : problems) m_bookProblems.push_back(std::move(problem));
    ++m_processedCount;
  }
}

std::vector<BookPage> ConversionRun::NumberPages(const StagedBook& book,
                                                 const std::vector<PageOutcome>& outcomes) {
  std::vector<BookPage> pages;
  int number = 0;
  for (std::size_t position = 0; position < outcomes.size(); ++position) {
    const PageOutcome& outcome = outcomes[position];
    if (outcome.failed) {
      ++number;  // a failed page keeps its place
      continue;
    }
    for (std::size_t k = 0; k < outcome.sizes.size(); ++k, ++number) {
      const std::string from =
          JoinPath(book.PagesFolder(), ProvisionalPageName(static_cast<int>(position), k));
      const std::string to = JoinPath(book.PagesFolder(), PageFileName(number));
      boost::system::error_code error;
      fs::rename(from, to, error);
      if (error) {
        Report({RunProblem::Kind::PageFailed, to, error.message()});
        continue;
      }
      pages.push_back({to, outcome.sizes[k].first, outcome.sizes[k].second});
    }
  }
  return pages;
}

void ConversionRun::CrushBook(const StagedBook& book, const std::vector<BookPage>& pages) {
  if (Halted()) return;
  m_observer.OnStatusText(
      (boost::format("Crushing %1% images, please wait!") % pages.size()).str());
  const std::string crushFolder = book.PagesFolder() + ".crush";
  boost::system::error_code error;
  fs::create_directory(crushFolder, error);
  if (error) {
    Report({RunProblem::Kind::CrushFailed, book.PagesFolder(),
            "no folder for pngcrush: " + error.message() + "; the pages are kept unshrunk"});
    m_summary.pagesNotCrushed += static_cast<int>(pages.size());
    return;
  }
  CrushRequest request;
  request.pngcrushPath = m_pngcrushPath;
  request.optionWords = m_crusherWords;
  request.crushFolder = crushFolder;
  request.workingFolder = m_stagingFolder;
  request.slotCount = std::min(m_settings.numberOfThreads, static_cast<int>(pages.size()));
  request.stopRequested = &m_stopRequested;
  std::vector<std::string> files;
  for (const BookPage& page : pages) files.push_back(page.file);
  const CrushReport report = CrushImages(request, files);
  fs::remove_all(crushFolder, error);

  const std::string bookPath = JoinPath(m_outputFolder, book.OutputName());
  m_summary.pagesCrushed += static_cast<int>(report.crushed.size());
  m_summary.pagesNotCrushed += static_cast<int>(report.failures.size() + report.skipped.size());
  for (const CrushFailure& failure : report.failures) {
    Report({RunProblem::Kind::CrushFailed, JoinPath(bookPath, fs::path(failure.file).filename().string()),
            failure.reason + "; the page is kept unshrunk"});
  }
  m_observer.OnStatusText("Crushing complete!");
}

void ConversionRun::AddToProcessedCount(int steps) {
  boost::mutex::scoped_lock lock(m_progressMutex);
  m_processedCount += steps;
}

void ConversionRun::Report(RunProblem problem) {
  if (problem.kind == RunProblem::Kind::PageFailed) ++m_summary.pagesFailed;
  if (problem.kind == RunProblem::Kind::FolderSkipped) ++m_summary.foldersSkipped;
  if (problem.kind == RunProblem::Kind::PageWarning) ++m_summary.pagesWarned;
  m_observer.OnProblem(problem);
  m_summary.problems.push_back(std::move(problem));
}
