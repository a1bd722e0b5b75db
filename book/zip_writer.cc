#include "book/zip_writer.h"

#include <minizip/zip.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>


// minizip goes back to an entry's local header to fill in its CRC and sizes
// once the entry is done, and the Disk's files only go forward: so the
// current entry stays here until it is closed, and only then goes out.
struct ZipWriter::Pending {
  std::string bytes;       // from file offset `base` on
  std::uint64_t base = 0;
  std::uint64_t at = 0;    // minizip's position in the file
  bool outOfRange = false;  // minizip went back past what already went out

  std::uint64_t End() const { return base + bytes.size(); }
};

namespace {

using Pending = ZipWriter::Pending;

Pending* Of(voidpf opaque) { return static_cast<Pending*>(opaque); }

voidpf OpenPending(voidpf opaque, const void* /*filename*/, int /*mode*/) { return opaque; }

uLong ReadPending(voidpf opaque, voidpf, void*, uLong) {
  Of(opaque)->outOfRange = true;  // a new archive is never read
  return 0;
}

uLong WritePending(voidpf opaque, voidpf, const void* data, uLong size) {
  Pending* out = Of(opaque);
  if (out->at < out->base || out->at > out->End()) {
    out->outOfRange = true;
    return 0;
  }
  const size_t offset = static_cast<size_t>(out->at - out->base);
  const size_t overlap = std::min<size_t>(size, out->bytes.size() - offset);
  const char* bytes = static_cast<const char*>(data);
  std::memcpy(&out->bytes[offset], bytes, overlap);
  out->bytes.append(bytes + overlap, size - overlap);
  out->at += size;
  return size;
}

ZPOS64_T TellPending(voidpf opaque, voidpf) { return Of(opaque)->at; }

long SeekPending(voidpf opaque, voidpf, ZPOS64_T offset, int origin) {
  Pending* out = Of(opaque);
  const std::uint64_t from = origin == ZLIB_FILEFUNC_SEEK_CUR   ? out->at
                             : origin == ZLIB_FILEFUNC_SEEK_END ? out->End()
                                                                : 0;
  const std::uint64_t to = from + offset;
  if (to < out->base || to > out->End()) {
    out->outOfRange = true;
    return -1;
  }
  out->at = to;
  return 0;
}

// The file itself is synced and closed by Finish, where its errors can be told.
int ClosePending(voidpf, voidpf) { return 0; }

int PendingError(voidpf opaque, voidpf) { return Of(opaque)->outOfRange ? 1 : 0; }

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

ZipWriter::ZipWriter(Disk& disk, const std::string& path)
    : m_file(disk, path), m_pending(std::make_unique<Pending>()) {
  zlib_filefunc64_def io{};
  io.zopen64_file = OpenPending;
  io.zread_file = ReadPending;
  io.zwrite_file = WritePending;
  io.ztell64_file = TellPending;
  io.zseek64_file = SeekPending;
  io.zclose_file = ClosePending;
  io.zerror_file = PendingError;
  io.opaque = m_pending.get();
  m_zip = zipOpen2_64(m_file.Path().c_str(), APPEND_STATUS_CREATE, nullptr, &io);
  if (m_zip == nullptr) {
    Discard();
    throw std::runtime_error(m_file.Path() + ": the zip library cannot start the archive");
  }
}

ZipWriter::~ZipWriter() { Discard(); }

void ZipWriter::Discard() {
  if (m_zip != nullptr) zipClose(static_cast<zipFile>(m_zip), nullptr);
  m_zip = nullptr;
  m_file.Discard();
}

void ZipWriter::AddStored(const std::string& name, std::string_view bytes) {
  Add(name, bytes, false);
}

void ZipWriter::AddDeflated(const std::string& name, std::string_view bytes) {
  Add(name, bytes, true);
}

void ZipWriter::Add(const std::string& name, std::string_view bytes, bool deflate) {
  if (m_zip == nullptr) throw std::logic_error(m_file.Path() + ": the archive is closed");
  const zip_fileinfo info = FixedEntryInfo();
  zipFile zip = static_cast<zipFile>(m_zip);
  // zip64 = 0: no zip64 extra field in the local header. minizip still
  // switches to zip64 records by itself should the book pass 4 GiB.
  Check(zipOpenNewFileInZip64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                              deflate ? Z_DEFLATED : 0, deflate ? Z_BEST_COMPRESSION : 0, 0));
  // zipWriteInFileInZip takes an unsigned length; feed it in bounded pieces.
  constexpr size_t kPiece = 1 << 20;
  for (size_t at = 0; at < bytes.size(); at += kPiece) {
    const size_t length = std::min(kPiece, bytes.size() - at);
    Check(zipWriteInFileInZip(zip, bytes.data() + at, static_cast<unsigned>(length)));
  }
  Check(zipCloseFileInZip(zip));
  Commit();
}

FileDigest ZipWriter::Finish() {
  if (m_zip == nullptr) throw std::logic_error(m_file.Path() + ": the archive is closed");
  const int status = zipClose(static_cast<zipFile>(m_zip), nullptr);
  m_zip = nullptr;
  Check(status);
  Commit();
  return m_file.Finish();
}

void ZipWriter::Commit() {
  std::string& bytes = m_pending->bytes;
  if (bytes.empty()) return;
  // A failed archive is never finished: minizip is let go with the file.
  try {
    m_file.Write(bytes);
  } catch (...) {
    Discard();
    throw;
  }
  m_pending->base += bytes.size();
  bytes.clear();
}

void ZipWriter::Check(int zipStatus) {
  if (zipStatus == ZIP_OK && !m_pending->outOfRange) return;
  Discard();
  throw std::runtime_error(m_file.Path() + ": the zip library failed (error " +
                           std::to_string(zipStatus) + ")");
}
