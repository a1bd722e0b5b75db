#include "book/book_file.h"

#include <cerrno>
#include <stdexcept>
#include <utility>

#include "disk/disk_error.h"

BookFile::BookFile(Disk& disk, std::string path) : m_disk(disk), m_path(std::move(path)) {
  ThrowIfFailed(m_disk.Create(m_path, m_file), m_path, "cannot create");
}

BookFile::~BookFile() { Discard(); }

int BookFile::Append(const void* data, std::size_t size) {
  if (!IsOpen()) return EBADF;
  if (const int error = m_file->Write(data, size)) return error;
  m_sha.Add(data, size);
  m_size += size;
  return 0;
}

void BookFile::Write(std::string_view bytes) {
  if (const int error = Append(bytes.data(), bytes.size())) Fail(error);
}

FileDigest BookFile::Finish() {
  if (!IsOpen()) throw std::logic_error(m_path + ": the book file is closed");
  if (const int error = m_file->Sync()) Fail(error);
  if (const int error = m_file->Close()) Fail(error);
  m_finished = true;
  return {m_size, m_sha.HexDigest()};
}

void BookFile::Discard() {
  if (m_finished || m_file == nullptr) return;
  m_file.reset();
  m_disk.RemoveFile(m_path);
}

void BookFile::Fail(int systemError) {
  Discard();
  throw DiskError(m_path, "cannot write", systemError);
}
