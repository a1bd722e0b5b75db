#ifndef VELLORA_BATCH_OUTPUT_JOURNAL_H
#define VELLORA_BATCH_OUTPUT_JOURNAL_H

#include <memory>
#include <optional>
#include <string>

#include "batch/output_record.h"
#include "disk/disk.h"

// The changes made to an output root's record since it was last written
// whole, kept beside it as ".vellora-output.journal": a run appends one
// line for each change (a book recorded, replaced, removed; a staging
// folder made or removed) and syncs it, so that the cost of keeping the
// record grows with the books of the run, not with the books times the
// record. The record is written whole (with its backup) when a run opens
// the root and when it closes it; the journal is then removed and a new
// one begun.
//
// Text, one change a line, fields separated by tabs and escaped as the
// record's are:
//   vellora-journal 1 <TAB> SHA-256 of the record it follows <TAB> check
//   books <TAB> name <TAB> the record text of every book of that name <TAB> check
//   staging <TAB> folder name <TAB> + or - <TAB> check
// where check is the SHA-256 of the line before its last tab. A change
// names the whole state of one name, so reading a change twice does no
// harm. A journal is read only onto the very record it follows: once that
// record was written whole again, its changes are in it. A last line cut
// short by a crash, or one whose check fails, is no change: every step a
// change guards comes after the change is synced (see OutputRoot).
class OutputJournal {
 public:
  static constexpr const char kFileName[] = ".vellora-output.journal";

  // Begins a journal in `outputRoot` after the record whose text is
  // `recordText`: made new (an entry of that name is EEXIST), its first
  // line written and synced, and the root synced. The errno.
  int Begin(Disk& disk, const std::string& outputRoot, const std::string& recordText);
  bool Begun() const { return m_file != nullptr; }
  // Appends the books `record` now has under `name` (none: removed).
  int NoteBooks(const OutputRecord& record, const std::string& name);
  // Appends that the staging folder is recorded, or no longer.
  int NoteStaging(const std::string& folderName, bool recorded);
  // Closes the file; it stays in the root.
  void End();

  // Applies the journal `text` to `record` when the journal follows
  // `recordText`; true when it does. `damaged` (when given) counts the
  // lines other than the last that failed their check and were skipped.
  static bool Apply(const std::string& text, const std::string& recordText,
                    OutputRecord& record, int* damaged = nullptr);

 private:
  int Append(const std::string& fields);

  std::unique_ptr<WritableFile> m_file;
};

#endif
