#ifndef VELLORA_BATCH_OUTPUT_RECORD_H
#define VELLORA_BATCH_OUTPUT_RECORD_H

#include <optional>
#include <string>
#include <vector>

#include "batch/source_identity.h"
#include "book/book_writer.h"
#include "disk/disk.h"

// What Vellora published in an output root, kept in the root itself as
// ".vellora-output", with a copy ".vellora-output.backup" written after it,
// so that a record cut short by a crash is recovered from the other.
//
// It is how a run tells its own books from the user's files: for every book
// it holds what was published, file by file with size and SHA-256, and the
// book is Vellora's own only while what is there matches exactly; a tagged
// archive, an added page or an edited bookkeeping file makes it the user's.
// It also names the staging folders of runs in progress, so that a run
// killed before it could clean up is cleaned up by the next one, with no
// guessing from names.
//
// The file is text, one record a line, fields separated by tabs, each field
// escaped (%XX for '%', tab, line ends and other control bytes), so any
// file name travels through it byte for byte:
//   vellora-output 3
//   book <TAB> name <TAB> source path <TAB> device <TAB> inode <TAB> file system <TAB> birth
//        <TAB> path inside the source <TAB> its device <TAB> inode <TAB> file system <TAB> birth
//   file <TAB> name in the book ("" for a book file) <TAB> size <TAB> sha256
//   staging <TAB> folder name
//   end
// The "file" lines follow their book. The last line says the record is
// whole: one cut short at a line's end is told from a whole one, and its
// backup taken. Records of earlier versions are still read: version 2
// (no end line, device and inode alone) and version 1 (books without
// content, which can not be proved unchanged: see OutputRoot). Changes made
// since the record was last written whole are in a journal beside it
// (OutputJournal), which Load reads with it.
struct RecordedBook {
  std::string name;           // the folder or book file in the output root
  SourceIdentity source;      // the run's source folder or archive
  std::string sourcePath;     // the book's folder inside it ("" for the root itself)
  DiskIdentity item;          // that folder or archive; inode 0 when not recorded
  BookContent content;        // empty: recorded by version 1
};

// A field of the record's text escaped, and back (nullopt: not escaped so).
std::string EscapeRecordField(const std::string& field);
std::optional<std::string> UnescapeRecordField(const std::string& field);

class OutputRecord {
 public:
  static constexpr const char kFileName[] = ".vellora-output";
  static constexpr const char kBackupName[] = ".vellora-output.backup";

  // Reads the record of `outputRoot`, with the changes its journal holds;
  // a root without one has an empty record. When the record cannot be read
  // but its backup can, the backup is taken and `recovered` says what was
  // wrong with the record (missing, cut short, ...); it also says when
  // lines of the journal were damaged. A record neither of which can be
  // read, or a journal that cannot be read, gives the reason, with what the
  // user can do.
  static std::optional<std::string> Load(Disk& disk, const std::string& outputRoot,
                                         OutputRecord& record, std::string* recovered = nullptr);
  // Writes the record and then its backup, each replaced in one step and
  // synced; the reason when it could not be written.
  // `error`, when given, gets the errno.
  std::optional<std::string> Save(Disk& disk, const std::string& outputRoot,
                                  int* error = nullptr) const;

  const std::vector<RecordedBook>& Books() const { return m_books; }
  // Every record of that name: while a book is being replaced, the record
  // holds what is there and what is about to be, so that a crash in
  // between leaves a book the next run still knows.
  std::vector<const RecordedBook*> FindByName(const std::string& name) const;
  // Adds the book beside any record of the same name; one of the same name
  // and content is replaced.
  void AddBook(RecordedBook book);
  // Removes every record of that name.
  void RemoveBook(const std::string& name);
  // Removes the records of that name other than the one with `content`.
  void KeepOnly(const std::string& name, const BookContent& content);

  const std::vector<std::string>& StagingFolders() const { return m_staging; }
  void AddStaging(const std::string& folderName);
  void RemoveStaging(const std::string& folderName);

  // The text written to the file.
  std::string Text() const;
  // Reads `text`; the reason when it is not a record, or not a whole one.
  static std::optional<std::string> Parse(const std::string& text, OutputRecord& record);

 private:
  std::vector<RecordedBook> m_books;
  std::vector<std::string> m_staging;
};

#endif
