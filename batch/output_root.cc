#include "batch/output_root.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <random>
#include <vector>

#include "batch/folder_paths.h"
#include "disk/disk_tools.h"

namespace {

constexpr const char kStagingPrefix[] = ".vellora-staging-";
// The holders of a book set aside while it is replaced: checked or not yet.
constexpr const char kUncheckedHolder[] = ".check";
constexpr const char kOwnHolder[] = ".aside";
// The holder of a book checked as Vellora's and on its way out: it goes with
// the staging folder, never back in place.
constexpr const char kDroppedHolder[] = ".drop";

std::string Reason(int error) { return std::strerror(error); }

bool IsFull(int error) { return error == ENOSPC || error == EDQUOT; }

// An earlier version recorded books without their content: what is there
// under such a name may be the user's edit of it, and nothing can tell.
bool Unprovable(const RecordedBook& book) { return book.content.empty(); }

constexpr const char kUnprovable[] =
    "made by an earlier version of Vellora, which kept no record of its content, so it can not "
    "be told from a book you changed";

// The folder a path inside the source is in ("" for the source itself).
std::string InnerFolder(const std::string& sourcePath) {
  const std::size_t slash = sourcePath.rfind('/');
  return slash == std::string::npos ? std::string() : sourcePath.substr(0, slash);
}

// Where a recorded book was made from, for the user to read.
std::string MadeFrom(const RecordedBook& book) {
  return book.sourcePath.empty() ? book.source.realPath
                                 : JoinPath(book.source.realPath, book.sourcePath);
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Whether a run gives `name` to a book called `base`: the base itself or
// base_N, with the format's extension.
bool IsNameFor(const std::string& name, const std::string& base, BookFormat format) {
  const std::string extension = BookOutputName("", format);
  if (!EndsWith(name, extension)) return false;
  const std::string stem = name.substr(0, name.size() - extension.size());
  if (stem == base) return true;
  if (stem.size() <= base.size() + 1 || stem.compare(0, base.size() + 1, base + "_") != 0) {
    return false;
  }
  return std::all_of(stem.begin() + static_cast<std::ptrdiff_t>(base.size()) + 1, stem.end(),
                     [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

OutputRoot::OutputRoot(Disk& disk, std::string path, SourceIdentity source, BookFormat format,
                       std::set<std::string> currentBooks, Report report)
    : m_disk(disk),
      m_path(std::move(path)),
      m_source(std::move(source)),
      m_format(format),
      m_currentBooks(std::move(currentBooks)),
      m_report(std::move(report)) {}

std::string OutputRoot::In(const std::string& name) const { return JoinPath(m_path, name); }

std::optional<std::string> OutputRoot::Check() {
  DiskEntry entry;
  if (const int error = m_disk.Stat(m_path, entry)) {
    return "Can not use the output folder " + m_path + ": " + Reason(error);
  }
  if (entry.kind == DiskEntry::Kind::kMissing) return std::nullopt;
  if (entry.kind != DiskEntry::Kind::kFolder) {
    return "Can not create the output folder " + m_path + ": " + Reason(ENOTDIR);
  }
  if (auto problem = OutputRecord::Load(m_disk, m_path, m_record)) {
    return "Can not read what Vellora made in " + m_path + ": " + *problem;
  }
  return std::nullopt;
}

// Every missing level of the root, as mkdir -p would.
std::optional<std::string> OutputRoot::MakeRootFolders() {
  std::vector<std::string> missing;
  for (std::string folder = m_path;; folder = ParentFolder(folder)) {
    DiskEntry entry;
    if (const int error = m_disk.Stat(folder, entry)) {
      return "Can not create the output folder " + m_path + ": " + Reason(error);
    }
    if (entry.kind == DiskEntry::Kind::kFolder) break;
    if (entry.kind != DiskEntry::Kind::kMissing) {
      return "Can not create the output folder " + m_path + ": " + Reason(ENOTDIR);
    }
    missing.push_back(folder);
    if (folder == "/" || folder == ".") break;
  }
  for (auto folder = missing.rbegin(); folder != missing.rend(); ++folder) {
    const int error = m_disk.MakeFolder(*folder);
    if (error && error != EEXIST) {
      m_full = IsFull(error);
      return "Can not create the output folder " + m_path + ": " + Reason(error);
    }
  }
  return std::nullopt;
}

std::optional<std::string> OutputRoot::Open() {
  if (auto problem = MakeRootFolders()) return problem;
  int lockError = 0;
  if (auto problem = OutputRootLock::Acquire(m_disk, m_path, m_lock, &lockError)) {
    m_full = IsFull(lockError);
    return "Can not convert into " + m_path + ": " + *problem;
  }
  // Read again under the lock: a run that ended meanwhile may have changed it.
  std::string recovered;
  if (auto problem = OutputRecord::Load(m_disk, m_path, m_record, &recovered)) {
    m_lock = OutputRootLock();
    return "Can not read what Vellora made in " + m_path + ": " + *problem;
  }
  if (!recovered.empty()) {
    // Nothing is lost: a warning, not a problem.
    m_report({RunProblem::Kind::FolderWarning, In(OutputRecord::kFileName), recovered});
  }
  // What a killed run's journal held goes into the record, written whole,
  // and this run's journal follows it.
  int foldError = 0;
  if (auto problem = Fold(true, foldError)) {
    m_lock = OutputRootLock();
    m_full = IsFull(foldError);
    return "Can not write into " + m_path + ": " + *problem;
  }
  // Staging that a killed run left: ours by the record, and no run holds it
  // now that we hold the root.
  for (const std::string& leftover : std::vector<std::string>(m_record.StagingFolders())) {
    if (PutBackSetAside(In(leftover)) && RemoveTree(m_disk, In(leftover)) == 0) {
      m_record.RemoveStaging(leftover);
      SaveStaging(leftover, false);
    }
  }
  if (auto problem = MakeStaging()) {
    int error = 0;
    Fold(false, error);  // no journal left behind when it can be helped
    m_lock = OutputRootLock();
    return problem;
  }
  return std::nullopt;
}

// Recorded before it is made: a run that fails or is killed in between
// leaves either nothing or a staging folder the next run knows as ours.
std::optional<std::string> OutputRoot::MakeStaging() {
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = kStagingPrefix;
    for (int i = 0; i < 6; ++i) name += "abcdefghijklmnopqrstuvwxyz0123456789"[random() % 36];
    DiskEntry entry;
    if (const int error = m_disk.Stat(In(name), entry)) {
      return "Can not create the staging folder in " + m_path + ": " + Reason(error);
    }
    if (entry.kind != DiskEntry::Kind::kMissing) continue;
    m_record.AddStaging(name);
    int saveError = 0;
    if (auto problem = Journal([&] { return m_journal.NoteStaging(name, true); }, saveError)) {
      m_record.RemoveStaging(name);
      m_full = IsFull(saveError);
      return "Can not write into " + m_path + ": " + *problem;
    }
    const int error = m_disk.MakeFolder(In(name));
    if (error == 0) {
      m_staging = In(name);
      return std::nullopt;
    }
    // Not ours after all (EEXIST: made meanwhile by someone else).
    m_record.RemoveStaging(name);
    Journal([&] { return m_journal.NoteStaging(name, false); }, saveError);
    if (error != EEXIST) {
      m_full = IsFull(error);
      return "Can not create the staging folder in " + m_path + ": " + Reason(error);
    }
  }
  return "Can not create the staging folder in " + m_path + ": " + Reason(EEXIST);
}

bool OutputRoot::StillHeld() {
  if (m_lost) return false;
  if (m_lock.StillAt(m_disk, m_path)) return true;
  m_lost = true;
  m_report({RunProblem::Kind::RecordProblem, m_path,
            "the output folder was removed or replaced during the run; this run writes nothing "
            "more into it"});
  return false;
}

void OutputRoot::Close() {
  if (m_staging.empty()) return;
  const std::string staging = FolderLeafName(m_staging);
  if (!StillHeld()) {
    // Whatever is at the path now belongs to someone else.
  } else if (m_holding && !PutBackSetAside(m_staging)) {
    // Still recorded, so the next run puts back what it holds.
    m_report({RunProblem::Kind::ScratchNotRemoved, m_staging,
              "it holds a book that could not be put back in place yet; the next run into " +
                  m_path + " puts it back"});
  } else if (m_keepStaging) {
    // No later run may take it for its leftovers.
    m_record.RemoveStaging(staging);
    SaveStaging(staging, false);
  } else if (const int error = RemoveTree(m_disk, m_staging)) {
    m_report({RunProblem::Kind::ScratchNotRemoved, m_staging, Reason(error)});
  } else {
    m_record.RemoveStaging(staging);
    SaveStaging(staging, false);
  }
  m_journal.End();
  int error = 0;
  if (!m_lost) {
    if (auto problem = Fold(false, error)) ReportUnsaved(*problem, error);
  }
  m_staging.clear();
  m_lock = OutputRootLock();  // the next run may come
}

// The record written whole (and its backup), then the journal whose
// changes it now holds removed, and with `again` a new journal begun after
// it. A crash in between leaves a record the journal follows (its changes
// are read once more, which does no harm) or one it does not follow (its
// changes are in it).
std::optional<std::string> OutputRoot::Fold(bool again, int& error) {
  m_journal.End();
  if (auto problem = m_record.Save(m_disk, m_path, &error)) return problem;
  const std::string journal = In(OutputJournal::kFileName);
  DiskEntry entry;
  if ((error = m_disk.Stat(journal, entry))) return journal + ": " + Reason(error);
  // Only a file of that name is a journal; anything else there is no one's
  // to remove, and a new journal can not be begun.
  if (entry.kind != DiskEntry::Kind::kMissing &&
      (error = entry.kind == DiskEntry::Kind::kFile ? m_disk.RemoveFile(journal) : EEXIST)) {
    return journal + ": " + Reason(error);
  }
  if (again && (error = m_journal.Begin(m_disk, m_path, m_record.Text()))) {
    return journal + ": " + Reason(error);
  }
  return std::nullopt;
}

// A change appended to the journal; when that fails, the record is written
// whole with it instead, and a new journal begun.
std::optional<std::string> OutputRoot::Journal(const std::function<int()>& note, int& error) {
  if (!StillHeld()) {
    error = 0;
    return std::string("the output folder was removed or replaced during the run");
  }
  if (m_journal.Begun() && (error = note()) == 0) return std::nullopt;
  return Fold(true, error);
}

void OutputRoot::SaveBooks(const std::string& name) {
  if (!StillHeld()) return;
  int error = 0;
  if (auto problem = Journal([&] { return m_journal.NoteBooks(m_record, name); }, error)) {
    ReportUnsaved(*problem, error);
  }
}

void OutputRoot::SaveStaging(const std::string& folderName, bool recorded) {
  if (!StillHeld()) return;
  int error = 0;
  if (auto problem =
          Journal([&] { return m_journal.NoteStaging(folderName, recorded); }, error)) {
    ReportUnsaved(*problem, error);
  }
}

void OutputRoot::ReportUnsaved(const std::string& problem, int error) {
  if (error == ENOSPC || error == EDQUOT) m_full = true;
  m_report({RunProblem::Kind::RecordProblem, In(OutputRecord::kFileName),
            "the record of what Vellora made could not be saved: " + problem +
                "; a later run will not know the books of this run as its own"});
}

std::string OutputRoot::StagingPath(int number, const std::string& suffix) const {
  return JoinPath(m_staging, std::to_string(number) + suffix);
}

bool OutputRoot::Matches(const std::string& path, const RecordedBook& book) {
  DiskEntry entry;
  if (m_disk.Stat(path, entry) != 0) return false;
  if (Unprovable(book)) return false;
  const bool bookFile = book.content.size() == 1 && book.content[0].name.empty();
  if (bookFile) {
    return entry.kind == DiskEntry::Kind::kFile && entry.size == book.content[0].digest.size &&
           HasDigest(path, entry, book.content[0].digest);
  }
  if (entry.kind != DiskEntry::Kind::kFolder) return false;
  std::vector<std::string> names;
  if (m_disk.List(path, names) != 0 || names.size() != book.content.size()) return false;
  for (const BookFileRecord& file : book.content) {
    const std::string filePath = JoinPath(path, file.name);
    DiskEntry fileEntry;
    if (m_disk.Stat(filePath, fileEntry) != 0 || fileEntry.kind != DiskEntry::Kind::kFile ||
        fileEntry.size != file.digest.size || !HasDigest(filePath, fileEntry, file.digest)) {
      return false;
    }
  }
  return true;
}

// `entry` is what Stat said of `path` just now. A file modified in the last
// seconds may still be being written within one tick of the file system's
// clock, which its time would not show: such a file is hashed every time.
bool OutputRoot::HasDigest(const std::string& path, const DiskEntry& entry,
                           const FileDigest& digest) {
  const std::pair<dev_t, ino_t> key{entry.device, entry.inode};
  const auto known = m_hashed.find(key);
  if (known != m_hashed.end() && known->second.size == entry.size &&
      known->second.modified == entry.modified && known->second.digest == digest) {
    return true;
  }
  FileDigest found;
  if (DigestFile(m_disk, path, found) != 0 || found != digest) return false;
  // Kept only when the file did not change while it was read.
  constexpr std::int64_t kSettledNanoseconds = 2'000'000'000;
  const std::int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count();
  DiskEntry after;
  if (entry.inode != 0 && entry.modified != 0 && entry.modified < now - kSettledNanoseconds &&
      m_disk.Stat(path, after) == 0 && after.device == entry.device &&
      after.inode == entry.inode && after.size == entry.size && after.modified == entry.modified) {
    m_hashed[key] = {entry.size, entry.modified, digest};
  }
  return true;
}

// An empty file or folder: what MoveToFreeName claims a name with where
// renames have no flags, and what a crash before the rename over it leaves.
bool OutputRoot::IsClaim(const std::string& path) {
  DiskEntry entry;
  if (m_disk.Stat(path, entry) != 0) return false;
  if (entry.kind == DiskEntry::Kind::kFile) return entry.size == 0;
  std::vector<std::string> names;
  return entry.kind == DiskEntry::Kind::kFolder && m_disk.List(path, names) == 0 && names.empty();
}

bool OutputRoot::MatchesAny(const std::string& path, const std::vector<RecordedBook>& books) {
  // At a name recorded as being published, an empty entry is the claim of a
  // run that ended before its book took it: taking it loses nothing.
  if (!books.empty() && IsClaim(path)) return true;
  return std::any_of(books.begin(), books.end(),
                     [&](const RecordedBook& book) { return Matches(path, book); });
}

std::vector<RecordedBook> OutputRoot::RecordsOf(const std::string& name) const {
  std::vector<RecordedBook> books;
  for (const RecordedBook* book : m_record.FindByName(name)) books.push_back(*book);
  return books;
}

std::optional<std::string> OutputRoot::ChooseName(const std::string& base,
                                                  const std::string& sourcePath, Name& chosen,
                                                  std::vector<RunProblem>& problems) {
  const DiskIdentity item = IdentityOf(sourcePath);
  if (TakeEarlierName(base, sourcePath, item, chosen)) return std::nullopt;
  std::string firstTaken;  // why the book does not get its own name
  for (int n = 1; n < 100000; ++n) {
    const std::string name = BookOutputName(n == 1 ? base : base + "_" + std::to_string(n), m_format);
    if (m_namesTaken.count(name)) continue;
    DiskEntry entry;
    if (const int error = m_disk.Stat(In(name), entry)) return In(name) + ": " + Reason(error);
    bool free = entry.kind == DiskEntry::Kind::kMissing;
    bool replaces = false;
    const std::vector<RecordedBook> held = RecordsOf(name);
    const std::vector<RecordedBook> records = RecordsFollowed(held, sourcePath, item);
    if (!free && !records.empty()) {
      if (MatchesAny(In(name), records)) {
        free = replaces = true;
      } else if (firstTaken.empty()) {
        firstTaken = GiveUpChanged(name, records, problems);
        SaveBooks(name);
      }
    }
    if (free) {
      if (!firstTaken.empty()) {
        problems.push_back({RunProblem::Kind::BookRenamed, In(BookOutputName(base, m_format)),
                            "written as " + name + ": " + firstTaken});
      }
      chosen = {name, replaces, item};
      m_namesTaken.insert(name);
      return std::nullopt;
    }
    if (firstTaken.empty()) {
      firstTaken = held.empty() ? "something Vellora did not make is there"
                                : "the book Vellora made from " + MadeFrom(held.front()) +
                                      " is there";
    }
  }
  return In(BookOutputName(base, m_format)) + ": no free name for the book";
}

// Who the book's folder or archive is, so that a later run knows it when
// it moved; unknown (and then never taken for a moved one) when it can not
// be asked.
DiskIdentity OutputRoot::IdentityOf(const std::string& sourcePath) {
  DiskIdentity item;
  if (m_disk.Identify(sourcePath.empty() ? m_source.realPath
                                         : JoinPath(m_source.realPath, sourcePath),
                      item) != 0) {
    item = DiskIdentity();
  }
  return item;
}

// A rerun keeps the names the earlier run gave, "_2" ones included.
bool OutputRoot::TakeEarlierName(const std::string& base, const std::string& sourcePath,
                                 const DiskIdentity& item, Name& chosen) {
  for (const RecordedBook& book : m_record.Books()) {
    if (IsOwnSource(book) && book.sourcePath == sourcePath && !m_namesTaken.count(book.name) &&
        IsNameFor(book.name, base, m_format) && Matches(In(book.name), book)) {
      chosen = {book.name, true, item};
      m_namesTaken.insert(chosen.name);
      return true;
    }
  }
  return false;
}

// Of the books recorded under a name, those the book at `sourcePath` may
// replace: its own earlier book, or one made for a path that is gone and
// that this book follows: the same folder moved (its identity), or one
// zipped up or unpacked in its place (`Vol 2` into `Vol 2.cbz`). A book of
// another folder that happens to have the same name (a new `Vol 3/Extras`
// after `Vol 1/Extras` was deleted) is another book.
std::vector<RecordedBook> OutputRoot::RecordsFollowed(const std::vector<RecordedBook>& held,
                                                      const std::string& sourcePath,
                                                      const DiskIdentity& item) const {
  std::vector<RecordedBook> records;
  for (const RecordedBook& book : held) {
    const bool follows = !m_currentBooks.count(book.sourcePath) &&
                         (InnerFolder(book.sourcePath) == InnerFolder(sourcePath) ||
                          SameFile(book.item, item));
    if (IsOwnSource(book) && (book.sourcePath == sourcePath || follows)) {
      records.push_back(book);
    }
  }
  return records;
}

// The book at `name` changed since Vellora made it: it is the user's now,
// said so; gives why the new book does not get the name.
std::string OutputRoot::GiveUpChanged(const std::string& name,
                                      const std::vector<RecordedBook>& records,
                                      std::vector<RunProblem>& problems) {
  const bool unprovable = std::all_of(records.begin(), records.end(), Unprovable);
  problems.push_back({RunProblem::Kind::BookKept, In(name),
                      std::string(unprovable ? kUnprovable : "changed since Vellora made it") +
                          "; kept as it is"});
  m_record.RemoveBook(name);  // the user's now
  return unprovable ? "the book there was made by an earlier version of Vellora, "
                      "which kept no record of its content"
                    : "it changed since Vellora made it";
}

void OutputRoot::RestoreRecords(const std::string& name, const std::vector<RecordedBook>& books) {
  m_record.RemoveBook(name);
  for (const RecordedBook& book : books) m_record.AddBook(book);
}

// The recorded new book put at its name: over the own book it replaces or
// at a free name. On failure the record is as it was and what the problem
// is comes back.
std::optional<std::string> OutputRoot::PlaceBook(const std::string& staged, const Name& name,
                                                 const std::vector<RecordedBook>& earlier) {
  const std::string target = In(name.name);
  std::string book = staged;  // where the new book is
  std::string drop = staged;  // what goes when it is not published
  // The new book stays unpublished: it goes, and the record is as it was.
  auto undo = [&](const std::string& why, int error = 0) {
    if (error == ENOSPC || error == EDQUOT) m_full = true;
    RestoreRecords(name.name, earlier);
    SaveBooks(name.name);
    RemoveTree(m_disk, drop);
    return why;
  };
  auto changedMeanwhile = [&] {
    m_report({RunProblem::Kind::BookKept, target, "changed since Vellora made it; kept as it is"});
    RestoreRecords(name.name, {});
    SaveBooks(name.name);
    return target + " was changed meanwhile by someone else; the book is not written";
  };
  bool placed = false;
  if (name.replaces) {
    int error = 0;
    switch (SwapIn(staged, name.name, earlier, book, drop, error)) {
      case Replaced::kPlaced:
        placed = true;
        break;
      case Replaced::kGone:
        break;
      case Replaced::kNotOurs:
        return changedMeanwhile();
      case Replaced::kFailed:
        return undo(target + ": can not be put in place: " + Reason(error), error);
    }
  }
  if (!placed) {
    const int error = MoveToFreeName(m_disk, book, target);
    if (error == EEXIST || error == ENOTEMPTY) {
      return undo(target + " was taken meanwhile by something Vellora did not make; the book "
                           "is not written");
    }
    if (error) return undo(target + ": can not be put in place: " + Reason(error), error);
    if (drop != staged) m_disk.RemoveFolder(drop);  // its holder, empty now
  }
  return std::nullopt;
}

std::optional<std::string> OutputRoot::Publish(const std::string& staged, const Name& name,
                                               const std::string& sourcePath,
                                               BookContent content) {
  const std::string target = In(name.name);
  if (!StillHeld()) {
    RemoveTree(m_disk, staged);
    return target + ": the book is not written, since the output folder was removed or replaced "
                    "during the run";
  }
  const std::vector<RecordedBook> earlier = RecordsOf(name.name);
  // Recorded first: whatever happens next, what is there is a book the
  // record knows, the old one or the new.
  m_record.AddBook({name.name, m_source, sourcePath, name.item, content});
  int saveError = 0;
  if (auto problem =
          Journal([&] { return m_journal.NoteBooks(m_record, name.name); }, saveError)) {
    RestoreRecords(name.name, earlier);
    if (saveError == ENOSPC || saveError == EDQUOT) m_full = true;
    RemoveTree(m_disk, staged);
    return target + ": the book is not written, since the record of what Vellora made can not "
                    "be saved: " + *problem;
  }
  if (auto problem = PlaceBook(staged, name, earlier)) return problem;
  if (const int error = m_disk.SyncFolder(m_path)) {
    m_report({RunProblem::Kind::RecordProblem, target, "can not be synced: " + Reason(error)});
  }
  m_written.insert(name.name);
  m_writtenPaths[sourcePath] = name.name;
  m_record.KeepOnly(name.name, content);
  SaveBooks(name.name);
  return std::nullopt;
}

// The new book swapped with the own book at `name`, from a holder of its
// own under the book's name: what the swap brings out may be the user's
// (changed at the last moment), and a crash before it is checked leaves it
// where the next run's Open puts it back or keeps it (PutBackSetAside),
// never where staging is removed. `book` and `drop` follow the new book and
// what goes with it when it is not published. kGone: nothing is at `name`
// any more, and the new book is still to take it.
OutputRoot::Replaced OutputRoot::SwapIn(const std::string& staged, const std::string& name,
                                        const std::vector<RecordedBook>& earlier,
                                        std::string& book, std::string& drop, int& error) {
  const std::string target = In(name);
  const int number = ++m_setAside;
  const std::string hold = StagingPath(number, kUncheckedHolder);
  if ((error = m_disk.MakeFolder(hold))) return Replaced::kFailed;
  const std::string held = JoinPath(hold, name);
  // Nothing is at `held`: a plain rename replaces nothing there.
  if ((error = m_disk.Rename(staged, held))) {
    m_disk.RemoveFolder(hold);
    return Replaced::kFailed;
  }
  book = held;
  drop = hold;
  error = m_disk.Exchange(held, target);
  if (RenameFlagsMissing(error)) {
    const Replaced replaced = ReplaceBySteps(held, name, earlier, error);
    if (replaced == Replaced::kNotOurs) RemoveTree(m_disk, hold);
    return replaced;
  }
  if (error) return error == ENOENT ? Replaced::kGone : Replaced::kFailed;
  // `held` now holds what was there: it goes only when it is ours.
  if (!MatchesAny(held, earlier)) {
    // Swapped back, `held` is the new book again and goes; kept aside, it
    // holds the user's book until it is put back, and stays.
    if (m_disk.Exchange(held, target) == 0) {
      RemoveTree(m_disk, hold);
    } else if (!KeepAside(held, name)) {
      m_keepStaging = true;
    }
    return Replaced::kNotOurs;
  }
  DropOwnHolder(number);
  return Replaced::kPlaced;
}

// Where the file system cannot swap two names in one step (no renameat2
// flags): the earlier book steps aside into the staging folder, into a
// holder of its own under its own name (so that a later run knows where it
// belongs), is checked there, its holder is renamed from ".check" to
// ".aside" once it is known as Vellora's, and the new book then takes the
// free name. At every point one of the two is in the root or set aside
// where Close or the next run's Open puts it back (PutBackSetAside); the
// set-aside one goes only once the new one is in place.
OutputRoot::Replaced OutputRoot::ReplaceBySteps(const std::string& staged, const std::string& name,
                                                const std::vector<RecordedBook>& earlier,
                                                int& error) {
  const std::string target = In(name);
  const int number = ++m_setAside;
  std::string hold = StagingPath(number, kUncheckedHolder);
  if ((error = m_disk.MakeFolder(hold))) return Replaced::kFailed;
  std::string aside = JoinPath(hold, name);
  // Nothing is at `aside`: a plain rename replaces nothing there.
  error = m_disk.Rename(target, aside);
  if (error) {
    m_disk.RemoveFolder(hold);
    return error == ENOENT ? Replaced::kGone : Replaced::kFailed;
  }
  // What cannot go back now waits in its holder, which Close (or else the
  // next run's Open) puts back.
  if (!MatchesAny(aside, earlier)) {
    if (MoveToFreeName(m_disk, aside, target) != 0) m_holding = true;
    return Replaced::kNotOurs;
  }
  const std::string checked = StagingPath(number, kOwnHolder);
  if ((error = m_disk.Rename(hold, checked))) {
    if (MoveToFreeName(m_disk, aside, target) != 0) m_holding = true;
    return Replaced::kFailed;
  }
  hold = checked;
  aside = JoinPath(hold, name);
  error = MoveToFreeName(m_disk, staged, target);
  if (error) {
    if (MoveToFreeName(m_disk, aside, target) != 0) m_holding = true;
    return Replaced::kFailed;
  }
  // Left to the removal of the staging folder when it fails here.
  RemoveTree(m_disk, hold);
  return Replaced::kPlaced;
}

// A run that ended while a book stood aside (ReplaceBySteps): the book goes
// back to its name when that is still free. When something is there, a book
// known as Vellora's goes with the staging folder; an unchecked one that is
// not Vellora's is kept beside it. False when something could not be
// settled: the staging folder must then stay.
bool OutputRoot::PutBackSetAside(const std::string& staging) {
  std::vector<std::string> names;
  if (m_disk.List(staging, names) != 0) return true;
  bool allSettled = true;
  for (const std::string& holder : names) {
    const bool own = EndsWith(holder, kOwnHolder);
    if (!own && !EndsWith(holder, kUncheckedHolder)) continue;
    const std::string hold = JoinPath(staging, holder);
    std::vector<std::string> books;
    if (m_disk.List(hold, books) != 0) continue;
    for (const std::string& book : books) {
      const std::string aside = JoinPath(hold, book);
      DiskEntry entry;
      if (m_disk.Stat(In(book), entry) != 0) {
        allSettled = false;
        continue;
      }
      if (entry.kind != DiskEntry::Kind::kMissing && IsClaim(In(book))) {
        // The new book never took the name it claimed.
        const int error = entry.kind == DiskEntry::Kind::kFolder ? m_disk.RemoveFolder(In(book))
                                                                 : m_disk.RemoveFile(In(book));
        if (error == 0) entry.kind = DiskEntry::Kind::kMissing;
      }
      if (entry.kind == DiskEntry::Kind::kMissing) {
        if (MoveToFreeName(m_disk, aside, In(book)) == 0) {
          m_report({RunProblem::Kind::FolderWarning, In(book),
                    "put back in place: the run that was replacing it ended before it was done"});
        } else {
          allSettled = false;
        }
      } else if (!own && !MatchesAny(aside, RecordsOf(book)) && !KeepAside(aside, book)) {
        allSettled = false;
      }
    }
  }
  return allSettled;
}

// A holder whose book was checked and is Vellora's, and goes: known as such
// first, so that a removal cut short leaves nothing the next run takes for
// the user's or puts back, then removed. Left to the removal of the staging
// folder when it can not be.
int OutputRoot::DropOwnHolder(int number) {
  const std::string checked = StagingPath(number, kDroppedHolder);
  if (const int error = m_disk.Rename(StagingPath(number, kUncheckedHolder), checked)) {
    return error;
  }
  return RemoveTree(m_disk, checked);
}

// The user's book, swapped out by mistake and not swapped back: it goes back
// into the root under a name of its own rather than away with the staging.
bool OutputRoot::KeepAside(const std::string& staged, const std::string& name) {
  for (int n = 1; n < 1000; ++n) {
    const std::string aside = In(name + ".kept-" + std::to_string(n));
    const int error = MoveToFreeName(m_disk, staged, aside);
    if (error == 0) {
      m_report({RunProblem::Kind::BookKept, In(name), "changed since Vellora made it; kept as " +
                                                          aside});
      return true;
    }
    if (error != EEXIST && error != ENOTEMPTY) break;
  }
  m_report({RunProblem::Kind::BookKept, In(name),
            "changed since Vellora made it, and could not be put back: it is in " + staged});
  return false;
}

bool OutputRoot::SameFormat(const RecordedBook& book) const {
  const bool bookFile = book.content.size() == 1 && book.content[0].name.empty();
  if (!bookFile) return !BookFormatRowOf(m_format).oneFile;
  const BookFormatRow* format = FindBookFileFormat(book.name);
  return format && format->format == m_format;
}

void OutputRoot::SettleStaleBooks(bool prune) {
  std::vector<RecordedBook> books = m_record.Books();
  std::set<std::string> changed;  // names whose records changed
  for (const RecordedBook& book : books) {
    if (!IsOwnSource(book) || m_written.count(book.name)) continue;
    // Gone from the source, or made for a path whose book this run wrote
    // under another name (a source reached by another name, a folder
    // renamed in place).
    const bool gone = !m_currentBooks.count(book.sourcePath);
    const auto writtenAs = m_writtenPaths.find(book.sourcePath);
    const bool superseded = writtenAs != m_writtenPaths.end() && SameFormat(book);
    if (!gone && !superseded) continue;
    const std::string path = In(book.name);
    DiskEntry entry;
    if (m_disk.Stat(path, entry) == 0 && entry.kind == DiskEntry::Kind::kMissing) {
      m_record.RemoveBook(book.name);  // removed by the user
      changed.insert(book.name);
      continue;
    }
    const std::string source =
        book.sourcePath.empty() ? book.source.realPath : JoinPath(m_source.realPath, book.sourcePath);
    const std::string why = gone ? "made from " + source + ", which is gone"
                                 : "made from " + source + ", whose book is now " +
                                       writtenAs->second;
    if (!Matches(path, book)) {
      if (!MatchesAny(path, RecordsOf(book.name))) {
        m_report({RunProblem::Kind::StaleBook, path,
                  why + "; " +
                      (Unprovable(book) ? std::string(kUnprovable)
                                        : std::string("changed since Vellora made it")) +
                      ", so it is kept"});
        m_record.RemoveBook(book.name);
        changed.insert(book.name);
      }
      continue;
    }
    if (!prune) {
      m_report({RunProblem::Kind::StaleBook, path, why + "; pruning removes it (--prune, or \"Remove stale books\" in More options)"});
      continue;
    }
    if (!StillHeld()) break;
    if (PruneBook(book, path, why)) changed.insert(book.name);
  }
  if (!changed.empty()) m_disk.SyncFolder(m_path);
  for (const std::string& name : changed) SaveBooks(name);
}

// Removes the stale book at `path`, said with `why`: stepped into the
// staging folder and checked again there, so nothing that took its place in
// between is removed; in a holder of its own under its name, which a crash
// leaves for the next run to put back. Whether it left the record.
bool OutputRoot::PruneBook(const RecordedBook& book, const std::string& path,
                           const std::string& why) {
  const int number = ++m_setAside;
  const std::string hold = StagingPath(number, kUncheckedHolder);
  const std::string taken = JoinPath(hold, book.name);
  int error = m_disk.MakeFolder(hold);
  if (!error) error = MoveToFreeName(m_disk, path, taken);
  DiskEntry left;
  if (!error && m_disk.Stat(path, left) == 0 && left.kind != DiskEntry::Kind::kMissing) {
    // Moved by a hard link whose old name could not be removed: it is
    // removed now, or the book stays whole where it is.
    error = m_disk.RemoveFile(path);
    if (error) m_disk.RemoveFile(taken);
  }
  if (error) {
    m_disk.RemoveFolder(hold);
    // Moving it may take room (a claimed name, where renames lack flags).
    if (error == ENOSPC || error == EDQUOT) m_full = true;
    m_report({RunProblem::Kind::StaleBook, path, why + "; could not be removed: " + Reason(error)});
    return false;
  }
  if (!Matches(taken, book)) {
    if (MoveToFreeName(m_disk, taken, path) != 0 && !KeepAside(taken, book.name)) {
      m_keepStaging = true;
    }
    m_report({RunProblem::Kind::StaleBook, path, why + "; changed meanwhile, so it is kept"});
    return false;
  }
  m_record.RemoveBook(book.name);
  error = DropOwnHolder(number);
  m_report({RunProblem::Kind::StaleBook, path,
            why + (error ? "; taken out, but not all of it could be removed: " + Reason(error)
                         : "; removed")});
  return true;
}
