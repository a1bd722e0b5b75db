#ifndef VELLORA_ENGINE_OUTPUT_FILE_H
#define VELLORA_ENGINE_OUTPUT_FILE_H

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine/write_error.h"

// Makes one write fail the way a full or broken disk would, so that tests
// can see what a run leaves behind. The default never fails.
struct WriteFault {
  int failingWrite = 0;  // which call of OutputFile::Write fails, counting from 1; 0: none
  int error = 0;         // the errno it fails with: ENOSPC, EIO, ...
};

// A file written beside its target under a temporary name
// (`<target>.part-XXXXXX`, created exclusively, mode 0666 less the umask)
// and put in place by Commit's rename. Until then the target is untouched,
// an existing file keeps its old contents, and an OutputFile destroyed
// uncommitted removes its temporary file: whatever throws on the way,
// nothing partial is left under either name.
//
// Writes are buffered; a full disk may show at any Write or only at
// Commit. Every failure throws WriteError naming the target, with the
// system's reason and errno. After a failure the file can no longer be
// committed.
class OutputFile {
 public:
  explicit OutputFile(std::string target, WriteFault fault = {});
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  void Write(const void* data, std::size_t size);
  // Writes out what is buffered, closes the file and renames it into place.
  void Commit();

  const std::string& target() const { return target_; }
  const std::string& temporaryPath() const { return temporaryPath_; }

 private:
  void Drain();
  void WriteOut(const unsigned char* data, std::size_t size);
  [[noreturn]] void Fail(const std::string& what, int error);

  std::string target_;
  std::string temporaryPath_;
  int fd_ = -1;
  WriteFault fault_;
  int writes_ = 0;
  bool failed_ = false;
  bool committed_ = false;
  std::vector<unsigned char> buffer_;
};

// Writes `bytes` as the whole new content of `path`, through an OutputFile
// (one Write call, so only a fault at write 1 makes it fail).
void WriteWholeFile(const std::string& path, std::string_view bytes, WriteFault fault = {});

#endif
