#ifndef VELLORA_BOOK_ZIP_WRITER_H
#define VELLORA_BOOK_ZIP_WRITER_H

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "book/book_file.h"
#include "disk/disk.h"
#include "disk/disk_tools.h"

// A zip file written entry by entry, in the order the entries are added,
// through the Disk, each entry going to the file once it is complete.
//
// Built on zlib's minizip rather than libarchive: minizip writes a local
// header with no extra field unless asked for one, which EPUB needs for its
// first entry (epubcheck rejects a "mimetype" entry with an extra field), and
// it records sizes in the local header instead of a trailing data descriptor.
// Every entry carries the same fixed date and no owner or permission fields,
// so the same entries give the same bytes on every machine and every run.
//
// The file is created exclusively (an existing entry is never touched).
// Every Disk failure throws DiskError naming the path; a fault of the zip
// library throws std::runtime_error. A failure, or a writer destroyed before
// Finish(), removes the file it created, so nothing partial is left behind.
class ZipWriter {
 public:
  ZipWriter(Disk& disk, const std::string& path);
  ~ZipWriter();
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;

  // Stored as is: for data that is already compressed, and for EPUB's mimetype.
  void AddStored(const std::string& name, std::string_view bytes);
  // Deflated: for text.
  void AddDeflated(const std::string& name, std::string_view bytes);
  // Writes the central directory, syncs and closes the file, and gives its
  // size and SHA-256, counted as the bytes went out.
  FileDigest Finish();
  // Unless finished: closes the file and removes it. Nothing else is removed.
  void Discard();

  // What minizip writes into: the bytes not yet handed to the file.
  struct Pending;

 private:
  void Add(const std::string& name, std::string_view bytes, bool deflate);
  // Hands the bytes minizip is done with to the file.
  void Commit();
  void Check(int zipStatus);

  BookFile m_file;
  std::unique_ptr<Pending> m_pending;
  void* m_zip = nullptr;  // null once closed, finished or failed
};

#endif
