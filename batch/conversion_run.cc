#include "batch/conversion_run.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <optional>

#include <boost/filesystem/operations.hpp>
#include <boost/format.hpp>

#include "batch/book_builder.h"
#include "batch/book_plan.h"
#include "batch/crush_step.h"
#include "batch/folder_paths.h"
#include "batch/locale_priming.h"
#include "batch/output_folders.h"
#include "batch/pngcrush_command.h"
#include "batch/scan_folder_tree.h"
#include "disk/disk_error.h"
#include "engine/convert_image.h"
#include "engine/settings_check.h"
#include "platform/program_location.h"
#include "settings/device_profiles.h"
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

// The pages of the books a run over `item` will convert: its own, and its
// checked children's.
int CheckedPageTotal(const FolderItem& item) {
  int total = item.PageCount();
  for (const FolderItem& child : item.Children()) {
    if (child.IsChecked()) total += CheckedPageTotal(child);
  }
  return total;
}

// Every book the source has now, checked or not, by its path inside it:
// a book made for any other path is stale.
void CollectBooks(const FolderItem& item, const std::string& relativePath,
                  std::set<std::string>& books) {
  if (item.IsBookFile() || item.PageCount() > 0) books.insert(relativePath);
  for (const FolderItem& child : item.Children()) {
    CollectBooks(child, relativePath.empty() ? child.Name() : relativePath + "/" + child.Name(),
                 books);
  }
}

// Named after the real folder or archive, so a link to the source gives the
// same books as the source itself.
std::string RootBookName(const FolderItem& tree, const std::string& realSource) {
  const std::string leaf = FolderLeafName(realSource);
  return tree.IsBookFile() ? ArchiveBookName(leaf) : leaf;
}

}  // namespace

ConversionRun::ConversionRun(const FolderItem& tree, RunRequest request, RunObserver& observer)
    : ConversionRun(tree, std::move(request), observer, nullptr) {}

ConversionRun::ConversionRun(const FolderItem& tree, RunRequest request, RunObserver& observer,
                             Disk& disk)
    : ConversionRun(tree, std::move(request), observer, &disk) {}

ConversionRun::ConversionRun(const FolderItem& tree, RunRequest request, RunObserver& observer,
                             Disk* disk)
    : m_tree(tree),
      m_observer(observer),
      m_ownDisk(disk ? nullptr : std::make_unique<SystemDisk>()),
      m_disk(disk ? *disk : *m_ownDisk),
      m_settings(std::move(request.settings)),
      m_sourceFolder(Absolute(request.sourceFolder)),
      m_outputFolder(Absolute(request.outputFolder)),
      m_pngcrushPath(std::move(request.pngcrushPath)),
      m_prune(request.prune),
      m_format(EffectiveFormat(m_settings)),
      m_pageTotal(CheckedPageTotal(tree)) {
  m_pageFormat.bitDepth = m_settings.pngBitDepth;
  m_pageFormat.levels = m_settings.targetPixels;
  // Before the run's threads and the front end's progress clock format texts.
  PrimeLocaleForThreads();
}

ConversionRun::~ConversionRun() = default;

std::optional<RunSummary> ConversionRun::RunConversion() {
  if (m_used || m_outputFolder.empty()) return std::nullopt;
  m_used = true;
  m_observer.OnProgressRange(ProgressRange(m_pageTotal.load(), m_settings.usePngcrush));
  if (!CheckBeforeStart()) return std::nullopt;
  const std::optional<std::string> refusal = m_root->Open();
  // A file system full from the start is no refusal: the run ends as one
  // that fills it later does, with the disk named and every page counted.
  if (refusal && !m_root->Full()) {
    m_observer.OnMessage(*refusal);
    return std::nullopt;
  }
  m_observer.OnRunStarted();
  if (refusal) ReportWriteError(m_outputFolder, m_sourceFolder, ENOSPC);

  try {
    m_palette = BuildPalette(m_settings.targetPixels);
    const int workers = std::max(1, std::min(m_settings.numberOfThreads, kMaxThreadCount));
    m_builder = std::make_unique<BookBuilder>(workers);
    // Enough books in flight that a tree of one-page books keeps every
    // worker busy; few enough that their open writers cost little.
    m_booksInFlight = static_cast<std::size_t>(workers) + 1;
    try {
      ConvertItem(m_tree, m_sourceFolder, "", m_rootName);
      FinishBooks(true);
    } catch (...) {
      FinishBooks(true);
      throw;
    }
    // Only a walk that saw the whole tree can tell what is gone.
    if (!m_flags.Halted()) m_root->SettleStaleBooks(m_prune);
  } catch (const std::exception& error) {
    Report({RunProblem::Kind::RunAborted, m_sourceFolder, error.what()});
  }
  // Every worker ended and every writer gone before the staging goes.
  m_pending.clear();
  m_builder.reset();
  m_root->Close();
  if (m_root->Full()) ReportWriteError(m_outputFolder, m_sourceFolder, ENOSPC);

  // The books not reached count as the scan counted them; the rest as
  // their sources listed them when the run got there.
  m_summary.pagesNotConverted =
      std::max(0, m_summary.pagesFound + m_pagesGone + (m_pageTotal.load() - m_pagesReached) -
                      m_summary.pagesConverted - m_summary.pagesFailed);
  m_summary.stopped = m_flags.stopRequested.load();
  m_summary.outputFull = m_flags.outputFull.load();
  m_observer.OnStatusText(" ");
  m_observer.OnRunFinished(m_summary);
  return m_summary;
}

void ConversionRun::RequestStop() { m_flags.stopRequested.store(true); }

ProgressView ConversionRun::Progress() const {
  return MakeProgressView(m_progress.Processed(), m_pageTotal.load(), m_settings.usePngcrush);
}

// Everything that can refuse the run is asked here, before anything is
// written.
bool ConversionRun::CheckBeforeStart() {
  if (const std::optional<std::string> problem = CheckPageSettings(m_settings)) {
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
  const std::optional<SourceIdentity> source = IdentifySource(m_disk, m_sourceFolder);
  if (!source) {
    m_observer.OnMessage("Can not read " + m_sourceFolder + ": " + std::strerror(errno));
    return false;
  }
  m_rootName = RootBookName(m_tree, source->realPath);
  std::set<std::string> books;
  CollectBooks(m_tree, "", books);
  m_root = std::make_unique<OutputRoot>(m_disk, m_outputFolder, *source, m_format,
                                        std::move(books),
                                        [this](RunProblem problem) { Report(std::move(problem)); });
  if (auto refusal = m_root->Check()) {
    m_observer.OnMessage(*refusal);
    return false;
  }
  return true;
}

void ConversionRun::ConvertItem(const FolderItem& item, const std::string& sourcePath,
                                const std::string& relativePath, const std::string& baseName) {
  if (m_flags.Halted()) return;
  ConvertBook(item, sourcePath, relativePath, baseName);
  ConvertChildren(item, sourcePath, relativePath);
}

void ConversionRun::ConvertChildren(const FolderItem& item, const std::string& sourcePath,
                                    const std::string& relativePath) {
  for (const FolderItem& child : item.Children()) {
    if (m_flags.Halted()) return;
    // Read now, not at the start: the user may still change it.
    if (!child.IsChecked()) continue;
    const std::string childRelative =
        relativePath.empty() ? child.Name() : relativePath + "/" + child.Name();
    const std::string base = child.IsBookFile() ? ArchiveBookName(child.Name()) : child.Name();
    ConvertItem(child, JoinPath(sourcePath, child.Name()), childRelative, base);
  }
}

// A book in flight: begun, its pages handed to the workers, finished and
// published later, in the order the walk met it.
struct ConversionRun::PendingBook {
  std::vector<RunProblem> early;  // met while it was begun; said when it is finished
  std::string sourcePath;
  std::string relativePath;
  std::unique_ptr<BookPlan> plan;
  OutputRoot::Name name;
  std::string target;
  int number = 0;  // of the run's books, from 1: its place in the staging area
  std::string staged;
  std::unique_ptr<BookWriter> writer;
  std::unique_ptr<StagedPages> crushing;  // crushing on: between the builder and the writer
  BookBuildSetup setup;
  BookBuilder::Book* book = nullptr;  // none: nothing to convert, only `early` to say
};

void ConversionRun::ConvertBook(const FolderItem& item, const std::string& sourcePath,
                                const std::string& relativePath, const std::string& baseName) {
  auto pending = std::make_unique<PendingBook>();
  pending->sourcePath = sourcePath;
  pending->relativePath = relativePath;
  BeginBook(item, baseName, *pending);
  if (pending->book) m_builder->Feed(*pending->book);
  m_pending.push_back(std::move(pending));
  FinishBooks(false);
}

// Finishes the books at the front that are done, and more while too many
// are in flight; `all`: every one, waiting for them.
void ConversionRun::FinishBooks(bool all) {
  while (!m_pending.empty()) {
    PendingBook& front = *m_pending.front();
    const bool due = all || m_pending.size() > m_booksInFlight || !front.book ||
                     m_builder->IsDone(*front.book);
    if (!due) return;
    FinishBook(front);
    m_pending.pop_front();
  }
}

// Plans the book, names it, starts its writer and hands it to the builder;
// what it meets on the way waits in `early`. A book that stops short of the
// builder has no `book`.
void ConversionRun::BeginBook(const FolderItem& item, const std::string& baseName,
                              PendingBook& pending) {
  // The run sizes its tables by the page count, so a webtoon's strip is
  // cut now. A stop on the way leaves the book unbegun, as a stop before it
  // would.
  std::optional<BookPlan> plan =
      PlanBook({pending.sourcePath, item.IsBookFile(), baseName, m_format, &m_settings, &m_disk,
                item.Listing().get()},
               [this] { return m_flags.Halted(); });
  if (!plan) return;
  pending.plan = std::make_unique<BookPlan>(std::move(*plan));
  pending.early = std::move(pending.plan->problems);
  if (pending.plan->source.Error()) return;
  CountPages(item, pending);
  // A folder without pages is no book: no folder, no bookkeeping files. An
  // archive or PDF was put there as a book: one without pages is said.
  if (pending.plan->source.PageCount() == 0) {
    if (item.IsBookFile()) {
      pending.early.push_back({RunProblem::Kind::BookSkipped, pending.sourcePath, "it holds no page"});
    }
    return;
  }
  if (!NameBook(baseName, pending) || !StartWriter(pending)) return;
  StartBuild(pending);
}

// The book's pages as the run finds them, set against the scan's count, so
// that the bar and the summary add up.
void ConversionRun::CountPages(const FolderItem& item, PendingBook& pending) {
  const PageSource& source = pending.plan->source;
  const int listed = pending.plan->listed;
  const int leftOut = static_cast<int>(source.PagesLeftOut().size());
  if (leftOut > 0) m_progress.Add(m_settings.usePngcrush ? 2 * leftOut : leftOut);
  // Cut into other pages than it had: the total follows, so the bar and the
  // summary count what is converted.
  const int cut = source.PageCount() + leftOut - listed;
  if (cut != 0) m_pageTotal += cut;
  m_summary.pagesFound += source.PageCount() + leftOut;
  m_pagesReached += item.PageCount() + cut;
  if (listed < item.PageCount()) {
    // Gone between the scan and the run: counted, so the bar and the
    // summary still add up, and said.
    const int gone = item.PageCount() - listed;
    m_pagesGone += gone;
    m_progress.Add(m_settings.usePngcrush ? 2 * gone : gone);
    pending.early.push_back(
        {RunProblem::Kind::FolderWarning, pending.sourcePath,
         (boost::format("%1% %2% listed when the source was scanned %3% gone") % gone %
          (gone == 1 ? "page" : "pages") % (gone == 1 ? "is" : "are"))
             .str()});
  }
}

bool ConversionRun::NameBook(const std::string& baseName, PendingBook& pending) {
  const BookPlan& plan = *pending.plan;
  if (auto problem = m_root->ChooseName(plan.name, pending.relativePath, pending.name,
                                        pending.early)) {
    pending.early.push_back({RunProblem::Kind::BookSkipped, pending.sourcePath, *problem});
    return false;
  }
  if (plan.name != baseName) {
    pending.early.push_back(
        {RunProblem::Kind::FolderWarning, pending.sourcePath,
         "its name is too long for a file name; the book is written as " + pending.name.name});
  }
  pending.target = JoinPath(m_outputFolder, pending.name.name);
  if (!plan.comicInfoError.empty()) {
    pending.early.push_back({RunProblem::Kind::FolderWarning, pending.sourcePath,
                             "ComicInfo.xml can not be read: " + plan.comicInfoError});
  }
  return true;
}

bool ConversionRun::StartWriter(PendingBook& pending) {
  pending.number = ++m_bookCount;
  pending.staged =
      m_root->StagingPath(pending.number, BookFormatRowOf(m_format).oneFile ? ".book" : "");
  try {
    pending.writer =
        StartBookWriter(m_disk, m_format, pending.staged, pending.name.name, pending.plan->info,
                        m_format == BookFormat::kFolder && m_settings.createKindleFiles);
  } catch (const DiskError& error) {
    if (auto problem = WriteErrorProblem(pending.target, pending.sourcePath, error.systemError())) {
      pending.early.push_back(std::move(*problem));
    }
    return false;
  }
  return true;
}

void ConversionRun::StartBuild(PendingBook& pending) {
  BookBuildSetup& setup = pending.setup;
  setup.settings = &pending.plan->settings;
  setup.palette = &m_palette;
  setup.pageFormat = m_pageFormat;
  setup.flags = &m_flags;
  setup.progress = &m_progress;
  PageTaker taker = [&writer = *pending.writer](const BookPage& page, const PageOrigin&) {
    writer.AddPage(page);
  };
  if (m_settings.usePngcrush) {
    pending.crushing = std::make_unique<StagedPages>(CrushSetupOf(pending));
    taker = [&staged = *pending.crushing](const BookPage& page, const PageOrigin& origin) {
      staged.Add(page, origin);
    };
  }
  pending.book = &m_builder->Begin(setup, pending.plan->source, std::move(taker));
  // A crush folder that cannot be made fails the book: no page is fed.
  if (pending.crushing) {
    if (const int error = pending.crushing->MakeFolder()) {
      m_builder->Fail(*pending.book,
                      DiskError(m_root->StagingPath(pending.number, ".pages"), "cannot create",
                                error));
    }
  }
}

CrushSetup ConversionRun::CrushSetupOf(const PendingBook& pending) {
  CrushSetup setup;
  setup.pngcrushPath = m_pngcrushPath;
  setup.crusherWords = m_crusherWords;
  setup.crushFolder = m_root->StagingPath(pending.number, ".pages");
  setup.workingFolder = m_root->StagingFolder();
  setup.slotCount = m_settings.numberOfThreads;
  setup.disk = &m_disk;
  setup.flags = &m_flags;
  setup.progress = &m_progress;
  setup.status = [this](const std::string& text) { m_observer.OnStatusText(text); };
  setup.bookPath = pending.target;
  return setup;
}

void ConversionRun::FinishBook(PendingBook& pending) {
  for (RunProblem& problem : pending.early) Report(std::move(problem));
  if (!pending.book) return;
  BookBuildResult result = m_builder->Finish(*pending.book);
  pending.book = nullptr;
  if (pending.crushing) CrushStagedPages(*pending.crushing, *pending.writer, result);
  // Pages kept unshrunk are said of a book that is written.
  std::vector<RunProblem> unshrunk;
  for (RunProblem& problem : result.problems) {
    if (problem.kind == RunProblem::Kind::CrushFailed) {
      unshrunk.push_back(std::move(problem));
    } else {
      Report(std::move(problem));
    }
  }
  if (!result.complete || result.pagesConverted == 0) {
    DropBook(pending, result);
    return;
  }
  if (!WriteBook(pending)) return;
  m_summary.pagesConverted += result.pagesConverted;
  // Pages crushed or kept unshrunk count in books that were written.
  m_summary.pagesCrushed += result.pagesCrushed;
  m_summary.pagesNotCrushed += result.pagesNotCrushed;
  for (RunProblem& problem : unshrunk) Report(std::move(problem));
  ++m_summary.foldersConverted;
  // Published, but the record after it met a full disk: no more books.
  if (m_root->Full()) ReportWriteError(pending.target, pending.sourcePath, ENOSPC);
}

void ConversionRun::DropBook(PendingBook& pending, const BookBuildResult& result) {
  if (result.writeError && result.writeErrno != 0) {
    ReportWriteError(pending.target, pending.sourcePath, result.writeErrno);
  } else if (result.writeError) {
    // Not the system's refusal (the zip library's own failure): its words.
    Report({RunProblem::Kind::BookSkipped, pending.sourcePath,
            pending.target + ": the book could not be written: " + *result.writeError});
  }
  pending.writer.reset();  // removes what it made
}

// Finishes the book and publishes it; false when it was not published (and
// that is said).
bool ConversionRun::WriteBook(PendingBook& pending) {
  const std::string& sourcePath = pending.sourcePath;
  const std::string& target = pending.target;
  BookContent content;
  try {
    content = pending.writer->Finish();
  } catch (const DiskError& error) {
    pending.writer.reset();
    ReportWriteError(target, sourcePath, error.systemError());
    return false;
  } catch (const std::exception& error) {
    pending.writer.reset();
    Report({RunProblem::Kind::BookSkipped, sourcePath,
            target + ": the book could not be written: " + error.what()});
    return false;
  }
  pending.writer.reset();
  if (auto problem =
          m_root->Publish(pending.staged, pending.name, pending.relativePath, std::move(content))) {
    // A record that cannot be saved for a full disk stops the run as a
    // full disk anywhere else does.
    if (m_root->Full()) {
      ReportWriteError(target, sourcePath, ENOSPC);
    } else {
      Report({RunProblem::Kind::BookSkipped, sourcePath, *problem});
    }
    return false;
  }
  return true;
}

std::optional<RunProblem> ConversionRun::WriteErrorProblem(const std::string& target,
                                                           const std::string& sourcePath,
                                                           int error) {
  if (error == ENOSPC || error == EDQUOT) {
    m_flags.outputFull.store(true);
    if (m_fullReported) return std::nullopt;
    m_fullReported = true;
    return RunProblem{RunProblem::Kind::OutputFull, m_outputFolder,
                      std::string(std::strerror(error)) +
                          "; the run stopped after the pages in flight"};
  }
  return RunProblem{RunProblem::Kind::BookSkipped, sourcePath,
                    target + ": the book could not be written: " + std::strerror(error)};
}

void ConversionRun::ReportWriteError(const std::string& target, const std::string& sourcePath,
                                     int error) {
  if (std::optional<RunProblem> problem = WriteErrorProblem(target, sourcePath, error)) {
    Report(std::move(*problem));
  }
}

void ConversionRun::Report(RunProblem problem) {
  if (problem.kind == RunProblem::Kind::PageFailed) ++m_summary.pagesFailed;
  if (problem.kind == RunProblem::Kind::BookSkipped) ++m_summary.foldersSkipped;
  if (problem.kind == RunProblem::Kind::PageWarning) ++m_summary.pagesWarned;
  m_observer.OnProblem(problem);
  m_summary.problems.push_back(std::move(problem));
}
