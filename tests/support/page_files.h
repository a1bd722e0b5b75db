#ifndef VELLORA_TESTS_SUPPORT_PAGE_FILES_H
#define VELLORA_TESTS_SUPPORT_PAGE_FILES_H

// Page files for the tests, fuzzers and benchmarks: the engine itself only
// ever takes and gives bytes in memory, and the program reads and writes
// files through its disk seam (disk/). These read a page file, write one
// under a temporary name put in place by rename, and convert one file into
// another, as the engine's callers once did.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "disk/disk.h"
#include "disk/disk_tools.h"
#include "engine/cimg_config.h"
#include "engine/page_settings.h"
#include "engine/convert_image.h"
#include "engine/page_error.h"
#include "engine/page_reader.h"
#include "engine/png_writer.h"
#include "engine/settings_check.h"
#include "tests/support/write_error.h"

// Makes one write fail the way a full or broken disk would, so that tests
// can see what a write leaves behind. The default never fails.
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
  explicit OutputFile(std::string target, WriteFault fault = {})
      : target_(std::move(target)), fault_(fault) {
    std::random_device entropy;
    int error = EEXIST;
    for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
      temporaryPath_ = target_ + ".part-" + RandomSuffix(entropy);
      fd_ = ::open(temporaryPath_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      error = fd_ >= 0 ? 0 : errno;
    }
    if (fd_ < 0) {
      temporaryPath_.clear();
      throw WriteError(target_, std::string("cannot create file: ") + std::strerror(error), error);
    }
    buffer_.reserve(kBufferSize);
  }
  ~OutputFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_ && !temporaryPath_.empty()) ::unlink(temporaryPath_.c_str());
  }
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  void Write(const void* data, std::size_t size) {
    if (failed_ || committed_) throw PageError(target_, "write after the file was closed");
    ++writes_;
    if (writes_ == fault_.failingWrite) Fail("cannot write file", fault_.error);
    const auto* bytes = static_cast<const unsigned char*>(data);
    if (buffer_.size() + size <= kBufferSize) {
      buffer_.insert(buffer_.end(), bytes, bytes + size);
      return;
    }
    Drain();
    if (size >= kBufferSize) {
      WriteOut(bytes, size);
    } else {
      buffer_.insert(buffer_.end(), bytes, bytes + size);
    }
  }

  // Writes out what is buffered, closes the file and renames it into place.
  void Commit() {
    if (failed_ || committed_) throw PageError(target_, "commit after the file was closed");
    Drain();
    // Some file systems (NFS, quotas) report a full disk only when the file
    // is closed. Linux releases the descriptor even when close fails.
    const int fd = std::exchange(fd_, -1);
    if (::close(fd) != 0 && errno != EINTR) Fail("cannot write file", errno);
    if (std::rename(temporaryPath_.c_str(), target_.c_str()) != 0) {
      Fail("cannot put the file in place", errno);
    }
    committed_ = true;
  }

  const std::string& target() const { return target_; }
  const std::string& temporaryPath() const { return temporaryPath_; }

 private:
  // Large enough that libpng's many small chunk writes become a few system
  // calls, small enough to go unnoticed beside a page.
  static constexpr std::size_t kBufferSize = 64 * 1024;

  static std::string RandomSuffix(std::random_device& entropy) {
    static constexpr char kAlphabet[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kAlphabet - 2);
    std::string suffix(6, 'x');
    for (char& c : suffix) c = kAlphabet[pick(entropy)];
    return suffix;
  }

  void Drain() {
    WriteOut(buffer_.data(), buffer_.size());
    buffer_.clear();
  }

  void WriteOut(const unsigned char* data, std::size_t size) {
    while (size > 0) {
      const ssize_t written = ::write(fd_, data, size);
      if (written < 0 && errno == EINTR) continue;
      // A write that takes nothing and reports nothing would loop forever.
      if (written <= 0) Fail("cannot write file", written < 0 ? errno : EIO);
      data += written;
      size -= static_cast<std::size_t>(written);
    }
  }

  [[noreturn]] void Fail(const std::string& what, int error) {
    failed_ = true;
    throw WriteError(target_, what + ": " + std::strerror(error), error);
  }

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
inline void WriteWholeFile(const std::string& path, std::string_view bytes, WriteFault fault = {}) {
  OutputFile file(path, fault);
  file.Write(bytes.data(), bytes.size());
  file.Commit();
}

// The page file at `path`, decoded as DecodePageBytes decodes it. The file
// is read whole through the disk seam's one whole-file read: a link at the
// name is refused, and so is anything but a regular file. Throws PageError.
inline DecodedPage DecodePageFile(const std::string& path) {
  // More than any page within the pixel limit takes, even as uncompressed
  // 16-bit RGBA.
  constexpr std::uint64_t kMaxPageFileBytes = std::uint64_t{1} << 30;
  SystemDisk disk;
  DiskEntry entry;
  if (disk.Stat(path, entry) == 0 && entry.kind == DiskEntry::Kind::kFile &&
      entry.size > kMaxPageFileBytes) {
    throw PageError(path, "the file is " + std::to_string(entry.size >> 20) + " MiB, too large for a page");
  }
  std::string bytes;
  const int error = ReadWholeFile(disk, path, bytes, kMaxPageFileBytes);
  if (error == EFBIG) throw PageError(path, "the file is too large for a page");
  if (error) throw PageError(path, std::string("cannot read file: ") + std::strerror(error));
  return DecodePageBytes(path, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

inline VImage ReadPage(const std::string& path) { return DecodePageFile(path).image; }

// EncodePngPage's PNG at `path`, which appears there only once it is
// complete (OutputFile); an existing file there is replaced only then.
// Throws PageError naming path, WriteError when the system refuses a write.
inline void WritePngPage(const VImage& page, const std::string& path,
                         const PngPageFormat& format = {}, WriteFault fault = {}) {
  OutputFile file(path, fault);
  EncodePngPage(page, format, path,
                [&file](const unsigned char* data, std::size_t size) { file.Write(data, size); });
  file.Commit();
}

// Turns one source page into one device-ready PNG at outputPath (the first
// output page, for a split spread). Throws a PageError whose message names
// the input file and what went wrong; on any failure no file is left at
// outputPath.
inline void ConvertImage(const PageSettings& settings, const VImage& palette,
                         const std::string& inputPath, const std::string& outputPath) {
  try {
    if (const auto problem = CheckPageSettings(settings)) throw PageError(inputPath, *problem);
    std::vector<VImage> outputs = ConvertPageImage(settings, palette, ReadPage(inputPath), inputPath);
    WritePngPage(outputs.front(), outputPath);
  } catch (const PageError&) {
    throw;
  } catch (const cimg_library::CImgException& error) {
    throw PageError(inputPath, error.what());
  } catch (const std::bad_alloc&) {
    throw PageError(inputPath, "not enough memory to convert the page");
  } catch (const std::exception& error) {
    throw PageError(inputPath, error.what());
  }
}

#endif
