#ifndef VELLORA_BOOK_ZIP_WRITER_H
#define VELLORA_BOOK_ZIP_WRITER_H

#include <memory>
#include <string>

// A zip file written entry by entry, in the order the entries are added.
//
// Built on zlib's minizip rather than libarchive: minizip writes a local
// header with no extra field unless asked for one, which EPUB needs for its
// first entry (epubcheck rejects a "mimetype" entry with an extra field), and
// it records sizes in the local header instead of a trailing data descriptor.
// Every entry carries the same fixed date and no owner or permission fields,
// so the same entries give the same bytes on every machine and every run.
//
// The file is created exclusively (an existing file is never touched).
// Every failure throws std::runtime_error naming the cause in the system's
// words. A writer destroyed before Finish() removes the file it created, so
// nothing partial is left behind.
class ZipWriter {
 public:
  explicit ZipWriter(const std::string& path);
  ~ZipWriter();
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;

  // Stored as is: for data that is already compressed, and for EPUB's mimetype.
  void AddStored(const std::string& name, const std::string& bytes);
  // Deflated: for text.
  void AddDeflated(const std::string& name, const std::string& bytes);
  // Writes the central directory and flushes the file to disk.
  void Finish();

  struct OutputFile;  // the file under the zip library, and its first error

 private:
  void Add(const std::string& name, const std::string& bytes, bool deflate);
  [[noreturn]] void Fail(int zipStatus);

  std::string path_;
  std::unique_ptr<OutputFile> file_;
  void* zip_ = nullptr;
};

#endif
