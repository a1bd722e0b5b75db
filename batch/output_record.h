#ifndef VELLORA_BATCH_OUTPUT_RECORD_H
#define VELLORA_BATCH_OUTPUT_RECORD_H

#include <optional>
#include <string>
#include <vector>

// What Vellora made in an output root, kept in the root itself as
// ".vellora-output". It is how a run tells its own books from the user's
// files: a book named here, made from the same source, may be replaced
// whole by a rerun; anything else in the root is never touched. It also
// names the staging folders of runs in progress, so that a run killed
// before it could clean up is cleaned up by the next one, with no guessing
// from names.
//
// The file is text, one record a line, fields separated by tabs, each field
// escaped (%XX for '%', tab, line ends and other control bytes), so any
// file name travels through it byte for byte:
//   vellora-output 1
//   book <TAB> name <TAB> source root <TAB> source path inside the root
//   staging <TAB> folder name
struct RecordedBook {
  std::string name;        // the folder or book file in the output root
  std::string sourceRoot;  // the absolute source folder or archive of the run
  std::string sourcePath;  // the book's folder inside it ("" for the root itself)
};

class OutputRecord {
 public:
  static constexpr const char kFileName[] = ".vellora-output";

  // Reads the record of `outputRoot`; a root without one has an empty
  // record. A record that cannot be read or is not ours gives the reason.
  static std::optional<std::string> Load(const std::string& outputRoot, OutputRecord& record);
  // Writes it under a temporary name and renames it into place.
  std::optional<std::string> Save(const std::string& outputRoot) const;

  const RecordedBook* FindByName(const std::string& name) const;
  const RecordedBook* FindBySource(const std::string& sourceRoot,
                                   const std::string& sourcePath) const;
  // Adds the book, replacing any record of the same name.
  void PutBook(RecordedBook book);
  void RemoveBook(const std::string& name);

  const std::vector<std::string>& StagingFolders() const { return m_staging; }
  void AddStaging(const std::string& folderName);
  void RemoveStaging(const std::string& folderName);

 private:
  std::vector<RecordedBook> m_books;
  std::vector<std::string> m_staging;
};

// Holds an output root for one run: two runs writing into one root at once
// would take each other's staging for leftovers. The lock is an advisory
// lock on ".vellora-output.lock" in the root; it goes with the process, so
// a killed run never leaves the root locked.
class OutputRootLock {
 public:
  // The reason when the root is held by another run or cannot be locked.
  static std::optional<std::string> Acquire(const std::string& outputRoot, OutputRootLock& lock);
  OutputRootLock() = default;
  OutputRootLock(OutputRootLock&& other) noexcept;
  OutputRootLock& operator=(OutputRootLock&& other) noexcept;
  OutputRootLock(const OutputRootLock&) = delete;
  OutputRootLock& operator=(const OutputRootLock&) = delete;
  ~OutputRootLock();

 private:
  int m_fd = -1;
};

#endif
