#include "book/page_spill.h"

#include "disk/disk_error.h"

namespace {

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

PageSpill::PageSpill(Disk& disk, const std::string& bookPath) : m_bookPath(bookPath) {
  ThrowIfFailed(disk.CreateScratch(FolderOf(bookPath), m_file), m_bookPath, "cannot write");
}

PageSpill::Piece PageSpill::Add(std::string_view bytes) {
  const Piece piece{m_size, bytes.size()};
  if (bytes.empty()) return piece;
  ThrowIfFailed(m_file->Write(bytes.data(), bytes.size()), m_bookPath, "cannot write");
  m_size += bytes.size();
  return piece;
}

int PageSpill::Read(std::uint64_t offset, std::size_t size, std::string& bytes) {
  bytes.resize(size);
  if (size == 0) return 0;
  return m_file->Read(offset, bytes.data(), size);
}
