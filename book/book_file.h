#ifndef VELLORA_BOOK_BOOK_FILE_H
#define VELLORA_BOOK_BOOK_FILE_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "disk/disk.h"
#include "disk/disk_tools.h"
#include "disk/sha256.h"

// The file of a book that is one file (CBZ, EPUB, AZW3, PDF) while it is
// written. It is created at once, exclusively, through the Disk, so an
// existing entry at its path fails before a byte is written (EEXIST); its
// size and SHA-256 are counted as the bytes go out; and unless it is
// finished it is closed and removed again, by Discard or on destruction.
// Nothing else is ever removed.
class BookFile {
 public:
  // Throws DiskError ("cannot create").
  BookFile(Disk& disk, std::string path);
  ~BookFile();
  BookFile(const BookFile&) = delete;
  BookFile& operator=(const BookFile&) = delete;

  const std::string& Path() const { return m_path; }
  // Neither finished nor discarded.
  bool IsOpen() const { return m_file != nullptr && !m_finished; }

  // Writes the bytes; 0, or the errno of a refused write, which leaves the
  // file for the caller to discard (for callers that must not throw);
  // EBADF once the file is finished or discarded.
  int Append(const void* data, std::size_t size);
  // Writes the bytes, or discards the file and throws DiskError ("cannot
  // write").
  void Write(std::string_view bytes);
  // Syncs and closes the file and gives its size and SHA-256. The caller
  // renames the finished book over an older one, so its bytes must be on
  // the disk before that rename can be: a crash must not leave an empty
  // book. Throws as Write does.
  FileDigest Finish();
  // Unless finished: closes the file and removes it.
  void Discard();
  // Discards the file and throws DiskError ("cannot write").
  [[noreturn]] void Fail(int systemError);

 private:
  Disk& m_disk;
  std::string m_path;
  std::unique_ptr<WritableFile> m_file;
  Sha256 m_sha;
  std::uint64_t m_size = 0;
  bool m_finished = false;
};

#endif
