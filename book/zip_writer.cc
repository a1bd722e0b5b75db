#include "book/zip_writer.h"

#include <fcntl.h>
#include <minizip/zip.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

struct ZipWriter::OutputFile {
  std::string path;
  int fd = -1;
  bool created = false;
  int error = 0;  // first errno seen; later ones are consequences

  void Record(int err) {
    if (error == 0) error = err;
  }
};

namespace {

using OutputFile = ZipWriter::OutputFile;

OutputFile* Output(voidpf opaque) { return static_cast<OutputFile*>(opaque); }

voidpf OpenOutput(voidpf opaque, const void* /*filename*/, int /*mode*/) {
  OutputFile* out = Output(opaque);
  out->fd = ::open(out->path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (out->fd < 0) {
    out->Record(errno);
    return nullptr;
  }
  out->created = true;
  return out;
}

uLong ReadOutput(voidpf opaque, voidpf, void* buf, uLong size) {
  OutputFile* out = Output(opaque);
  ssize_t got;
  do {
    got = ::read(out->fd, buf, size);
  } while (got < 0 && errno == EINTR);
  if (got < 0) {
    out->Record(errno);
    return 0;
  }
  return static_cast<uLong>(got);
}

uLong WriteOutput(voidpf opaque, voidpf, const void* buf, uLong size) {
  OutputFile* out = Output(opaque);
  const char* data = static_cast<const char*>(buf);
  uLong done = 0;
  while (done < size) {
    const ssize_t put = ::write(out->fd, data + done, size - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      out->Record(errno);
      break;
    }
    done += static_cast<uLong>(put);
  }
  return done;
}

ZPOS64_T TellOutput(voidpf opaque, voidpf) {
  OutputFile* out = Output(opaque);
  const off_t at = ::lseek(out->fd, 0, SEEK_CUR);
  if (at < 0) {
    out->Record(errno);
    return static_cast<ZPOS64_T>(-1);
  }
  return static_cast<ZPOS64_T>(at);
}

long SeekOutput(voidpf opaque, voidpf, ZPOS64_T offset, int origin) {
  OutputFile* out = Output(opaque);
  const int whence = origin == ZLIB_FILEFUNC_SEEK_CUR   ? SEEK_CUR
                     : origin == ZLIB_FILEFUNC_SEEK_END ? SEEK_END
                                                        : SEEK_SET;
  if (::lseek(out->fd, static_cast<off_t>(offset), whence) < 0) {
    out->Record(errno);
    return -1;
  }
  return 0;
}

// The caller renames the finished book over an older one, so its bytes must
// be on disk before that rename can be: a crash must not leave an empty book.
int CloseOutput(voidpf opaque, voidpf) {
  OutputFile* out = Output(opaque);
  int status = 0;
  if (out->error == 0 && ::fsync(out->fd) != 0) {
    out->Record(errno);
    status = -1;
  }
  if (::close(out->fd) != 0) {
    out->Record(errno);
    status = -1;
  }
  out->fd = -1;
  return status;
}

int OutputError(voidpf opaque, voidpf) { return Output(opaque)->error; }

// 2000-01-01 00:00:00: any fixed date makes rebuilds byte-identical; this one
// sorts sensibly in every tool and is far from the DOS epoch's edge cases.
zip_fileinfo FixedEntryInfo() {
  zip_fileinfo info{};
  info.tmz_date.tm_year = 2000;
  info.tmz_date.tm_mon = 0;
  info.tmz_date.tm_mday = 1;
  return info;
}

}  // namespace

ZipWriter::ZipWriter(const std::string& path) : path_(path), file_(new OutputFile) {
  file_->path = path;
  zlib_filefunc64_def io{};
  io.zopen64_file = OpenOutput;
  io.zread_file = ReadOutput;
  io.zwrite_file = WriteOutput;
  io.ztell64_file = TellOutput;
  io.zseek64_file = SeekOutput;
  io.zclose_file = CloseOutput;
  io.zerror_file = OutputError;
  io.opaque = file_.get();
  zip_ = zipOpen2_64(path.c_str(), APPEND_STATUS_CREATE, nullptr, &io);
  if (zip_ == nullptr) {
    if (file_->fd >= 0) ::close(file_->fd);
    if (file_->created) ::unlink(path_.c_str());
    Fail(ZIP_ERRNO);
  }
}

ZipWriter::~ZipWriter() {
  if (zip_ == nullptr) return;
  zipClose(static_cast<zipFile>(zip_), nullptr);
  if (file_->created) ::unlink(path_.c_str());
}

void ZipWriter::AddStored(const std::string& name, const std::string& bytes) {
  Add(name, bytes, false);
}

void ZipWriter::AddDeflated(const std::string& name, const std::string& bytes) {
  Add(name, bytes, true);
}

void ZipWriter::Add(const std::string& name, const std::string& bytes, bool deflate) {
  const zip_fileinfo info = FixedEntryInfo();
  zipFile zip = static_cast<zipFile>(zip_);
  // zip64 = 0: no zip64 extra field in the local header. minizip still
  // switches to zip64 records by itself should the book pass 4 GiB.
  int status = zipOpenNewFileInZip64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0,
                                     nullptr, deflate ? Z_DEFLATED : 0,
                                     deflate ? Z_BEST_COMPRESSION : 0, 0);
  if (status != ZIP_OK) Fail(status);
  // zipWriteInFileInZip takes an unsigned length; feed it in bounded pieces.
  constexpr size_t kPiece = 1 << 20;
  for (size_t at = 0; at < bytes.size(); at += kPiece) {
    const size_t length = std::min(kPiece, bytes.size() - at);
    status = zipWriteInFileInZip(zip, bytes.data() + at, static_cast<unsigned>(length));
    if (status != ZIP_OK) Fail(status);
  }
  status = zipCloseFileInZip(zip);
  if (status != ZIP_OK) Fail(status);
}

void ZipWriter::Finish() {
  const int status = zipClose(static_cast<zipFile>(zip_), nullptr);
  zip_ = nullptr;
  if (status != ZIP_OK || file_->error != 0) {
    ::unlink(path_.c_str());
    Fail(status);
  }
}

void ZipWriter::Fail(int zipStatus) {
  std::string cause = file_->error != 0 ? std::strerror(file_->error)
                                        : "zip library error " + std::to_string(zipStatus);
  throw std::runtime_error("Cannot write " + path_ + ": " + cause);
}
