#include "engine/output_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <utility>

namespace {

// Large enough that libpng's many small chunk writes become a few system
// calls, small enough to go unnoticed beside a page.
constexpr std::size_t kBufferSize = 64 * 1024;

std::string RandomSuffix(std::random_device& entropy) {
  static constexpr char kAlphabet[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kAlphabet - 2);
  std::string suffix(6, 'x');
  for (char& c : suffix) c = kAlphabet[pick(entropy)];
  return suffix;
}

}  // namespace

OutputFile::OutputFile(std::string target, WriteFault fault)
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

OutputFile::~OutputFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!committed_ && !temporaryPath_.empty()) ::unlink(temporaryPath_.c_str());
}

void OutputFile::Fail(const std::string& what, int error) {
  failed_ = true;
  throw WriteError(target_, what + ": " + std::strerror(error), error);
}

void OutputFile::Write(const void* data, std::size_t size) {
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

void OutputFile::Drain() {
  WriteOut(buffer_.data(), buffer_.size());
  buffer_.clear();
}

void OutputFile::WriteOut(const unsigned char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd_, data, size);
    if (written < 0 && errno == EINTR) continue;
    // A write that takes nothing and reports nothing would loop forever.
    if (written <= 0) Fail("cannot write file", written < 0 ? errno : EIO);
    data += written;
    size -= static_cast<std::size_t>(written);
  }
}

void OutputFile::Commit() {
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

void WriteWholeFile(const std::string& path, std::string_view bytes, WriteFault fault) {
  OutputFile file(path, fault);
  file.Write(bytes.data(), bytes.size());
  file.Commit();
}
