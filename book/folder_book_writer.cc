#include "book/folder_book_writer.h"

#include <stdexcept>

#include "book/page_file.h"
#include "disk/disk_error.h"

FolderBookWriter::FolderBookWriter(Disk& disk, const std::string& path,
                                   const std::string& folderName, bool kindleFiles)
    : m_disk(disk), m_path(path), m_folderName(folderName), m_kindleFiles(kindleFiles) {
  ThrowIfFailed(m_disk.MakeFolder(m_path), m_path, "cannot create");
  m_open = true;
}

FolderBookWriter::~FolderBookWriter() { Discard(); }

void FolderBookWriter::AddPage(const BookPage& page) {
  const int number = page.number >= 0 ? page.number : m_nextNumber;
  WriteFile(PageEntryName(static_cast<size_t>(number)), page.bytes);
  m_nextNumber = number + 1;
  ++m_pageCount;
}

BookContent FolderBookWriter::Finish() {
  if (m_pageCount == 0) {
    Discard();
    throw std::runtime_error(m_folderName + ": the book has no pages");
  }
  if (m_kindleFiles) {
    WriteFile(m_folderName + ".manga", " ");
    // Always the first page's name: the viewer opens the book at its start.
    WriteFile(m_folderName + ".manga_save",
              "LAST=/mnt/us/pictures/" + m_folderName + "/" + PageEntryName(0));
  }
  // The files' names must be on the disk before the folder is put in place.
  if (const int error = m_disk.SyncFolder(m_path)) Fail(m_path, "cannot write", error);
  m_open = false;
  return m_content;
}

void FolderBookWriter::WriteFile(const std::string& name, std::string_view bytes) {
  if (!m_open) throw std::logic_error(m_path + ": the book is closed");
  const std::string file = m_path + "/" + name;
  // WriteNewFile removes a file it could not write whole.
  if (const int error = WriteNewFile(m_disk, file, bytes)) Fail(file, "cannot write", error);
  m_content.push_back({name, DigestOf(bytes)});
}

void FolderBookWriter::Discard() {
  if (!m_open) return;
  m_open = false;
  for (const BookFileRecord& record : m_content) m_disk.RemoveFile(m_path + "/" + record.name);
  m_disk.RemoveFolder(m_path);
}

void FolderBookWriter::Fail(const std::string& path, const std::string& what, int systemError) {
  Discard();
  throw DiskError(path, what, systemError);
}
