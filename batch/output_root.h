#ifndef VELLORA_BATCH_OUTPUT_ROOT_H
#define VELLORA_BATCH_OUTPUT_ROOT_H

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "batch/output_journal.h"
#include "batch/output_record.h"
#include "batch/output_root_lock.h"
#include "batch/run_observer.h"
#include "batch/source_identity.h"
#include "book/book_writer.h"
#include "disk/disk.h"
#include "settings/book_formats.h"

// The output root of one run: what it holds of Vellora's, and how new books
// get into it. It owns the lock, the record, the run's staging folder, the
// choice of each book's name, publishing and pruning.
//
// A book is Vellora's own only while what is there is exactly what the
// record says was published (file by file, size and SHA-256). An own book
// of the same source is replaced whole by a rerun; anything else is the
// user's and is never touched: the new book takes the next free name
// ("Vol_2"), and the run says which book was kept and why.
//
// A root removed during the run and made again (by the user, or by another
// run) is not written into: the lock file this run holds is checked to be
// the one at the root's path before the record is saved or a book put in
// place.
//
// Publishing leaves no window for races: a free name is taken with a rename
// that refuses to replace anything; an own book is swapped with the new one
// in one step, and what was swapped out is checked against the record
// before it is removed (when it is not ours after all, it is swapped back).
// A file system without those rename flags (exFAT, NTFS through FUSE) gets
// the same in several steps (MoveToFreeName, ReplaceBySteps), none of which
// can lose the earlier book or the new one.
// Files, the record and the folders whose entries change are synced before
// a book counts as published. The record is written whole when the root is
// opened and closed; each change in between is one line appended to its
// journal (OutputJournal), synced before the step it guards.
class OutputRoot {
 public:
  using Report = std::function<void(RunProblem)>;

  // `currentBooks`: the paths inside the source of every book the source
  // has now (checked or not), by which books made for paths that are gone
  // are told apart as stale.
  OutputRoot(Disk& disk, std::string path, SourceIdentity source, BookFormat format,
             std::set<std::string> currentBooks, Report report);
  OutputRoot(const OutputRoot&) = delete;
  OutputRoot& operator=(const OutputRoot&) = delete;

  // Before anything is written: the record can be read. The refusal.
  std::optional<std::string> Check();
  // Creates the root, takes the lock, reads the record again, removes
  // staging that a killed run left and makes this run's. The refusal; then
  // nothing of the run is left in the root.
  std::optional<std::string> Open();
  // Removes the staging folder and saves the record. Safe to call twice.
  void Close();

  // The name of the book made for `sourcePath`, from its `base` name: the
  // name its own earlier book has, else `base`, `base_2`, ... whichever is
  // first free. Gives the system's reason when no name can be had (a name
  // too long, an unreadable root); what is to be said of the books already
  // there (kept, or why this one is renamed) goes into `problems`.
  struct Name {
    std::string name;   // in the root, with the format's extension
    bool replaces = false;
    DiskIdentity item;  // the book's folder or archive in the source
  };
  std::optional<std::string> ChooseName(const std::string& base, const std::string& sourcePath,
                                        Name& chosen, std::vector<RunProblem>& problems);
  // A path in the staging folder for the `number`-th book (none exists there).
  std::string StagingPath(int number, const std::string& suffix = "") const;

  // Puts the staged book at `staged` in place under `name` (ChooseName's),
  // records it, saves the record. Gives the reason when it was not
  // published; the staged book is then removed (whatever of the user's a
  // failed swap left at `staged` is never removed: see KeepAside).
  std::optional<std::string> Publish(const std::string& staged, const Name& name,
                                     const std::string& sourcePath, BookContent content);

  // The own books of this source made for source paths that are gone and
  // not written by this run: reported; with `prune`, removed when they still
  // match the record.
  void SettleStaleBooks(bool prune);

  const std::string& Path() const { return m_path; }
  const std::string& StagingFolder() const { return m_staging; }
  // The record could not be saved for a full file system: the run must stop.
  bool Full() const { return m_full; }

 private:
  bool Matches(const std::string& path, const RecordedBook& book);
  bool HasDigest(const std::string& path, const DiskEntry& entry, const FileDigest& digest);
  bool MatchesAny(const std::string& path, const std::vector<RecordedBook>& books);
  bool IsClaim(const std::string& path);
  std::vector<RecordedBook> RecordsOf(const std::string& name) const;
  DiskIdentity IdentityOf(const std::string& sourcePath);
  bool TakeEarlierName(const std::string& base, const std::string& sourcePath,
                       const DiskIdentity& item, Name& chosen);
  std::vector<RecordedBook> RecordsFollowed(const std::vector<RecordedBook>& held,
                                            const std::string& sourcePath,
                                            const DiskIdentity& item) const;
  bool PruneBook(const RecordedBook& book, const std::string& path, const std::string& why);
  std::string GiveUpChanged(const std::string& name, const std::vector<RecordedBook>& records,
                            std::vector<RunProblem>& problems);
  void RestoreRecords(const std::string& name, const std::vector<RecordedBook>& books);
  int DropOwnHolder(int number);
  bool KeepAside(const std::string& staged, const std::string& name);
  enum class Replaced { kPlaced, kGone, kNotOurs, kFailed };
  Replaced SwapIn(const std::string& staged, const std::string& name,
                  const std::vector<RecordedBook>& earlier, std::string& book, std::string& drop,
                  int& error);
  Replaced ReplaceBySteps(const std::string& staged, const std::string& name,
                          const std::vector<RecordedBook>& earlier, int& error);
  bool PutBackSetAside(const std::string& staging);
  bool SameFormat(const RecordedBook& book) const;
  bool IsOwnSource(const RecordedBook& book) const { return book.source.SameAs(m_source); }
  std::optional<std::string> Fold(bool again, int& error);
  std::optional<std::string> Journal(const std::function<int()>& note, int& error);
  void SaveBooks(const std::string& name);
  void SaveStaging(const std::string& folderName, bool recorded);
  void ReportUnsaved(const std::string& problem, int error);
  std::optional<std::string> MakeStaging();
  std::optional<std::string> MakeRootFolders();
  std::optional<std::string> PlaceBook(const std::string& staged, const Name& name,
                                       const std::vector<RecordedBook>& earlier);
  // Whether the root is still the one this run locked; said once when not.
  bool StillHeld();
  std::string In(const std::string& name) const;

  Disk& m_disk;
  std::string m_path;
  SourceIdentity m_source;
  BookFormat m_format;
  std::set<std::string> m_currentBooks;
  Report m_report;
  OutputRecord m_record;
  OutputJournal m_journal;  // the changes since the record was written whole
  OutputRootLock m_lock;
  std::string m_staging;                 // the run's staging folder; empty until Open
  std::set<std::string> m_namesTaken;    // names given to books of this run
  std::set<std::string> m_written;       // names published by this run
  // Source paths whose books this run published, and the names they took.
  std::map<std::string, std::string> m_writtenPaths;
  // Files found to hold a recorded digest, by device and inode, with the
  // size and modification time they had: a book about to be replaced was
  // hashed when its name was chosen and is not read again when the
  // exchange is checked, unless it changed in between.
  struct HashedFile {
    std::uint64_t size = 0;
    std::int64_t modified = 0;
    FileDigest digest;
  };
  std::map<std::pair<dev_t, ino_t>, HashedFile> m_hashed;
  bool m_full = false;  // the record met a full file system
  bool m_lost = false;  // the root was removed or replaced during the run
  int m_setAside = 0;      // holders made in the staging folder
  bool m_holding = false;  // one of them holds a book not yet put back
  bool m_keepStaging = false;  // it holds a user's book that could not be put back
};

#endif
