#include "book/epub_book.h"

#include <stdexcept>

#include "book/epub_documents.h"
#include "book/epub_package.h"

EpubBookWriter::EpubBookWriter(Disk& disk, const std::string& path,
                               const std::string& folderName, const BookInfo& info)
    : m_zip(disk, path), m_folderName(folderName), m_info(info), m_identifier(info) {
  // First, stored, without an extra field: readers identify the file by
  // "mimetype" and its text at a fixed offset.
  m_zip.AddStored("mimetype", "application/epub+zip");
}

void EpubBookWriter::AddPage(const BookPage& page) {
  const size_t index = m_pages.size();
  const PageSummary summary = SummaryOf(page);
  const std::string folder = epub_paths::kFolder;
  m_zip.AddDeflated(folder + epub_paths::PageDocument(index), EpubPageDocument(m_info, summary, index));
  m_zip.AddStored(folder + epub_paths::PageImage(index), page.bytes);
  m_identifier.AddPage(page);
  m_pages.push_back(summary);
}

BookContent EpubBookWriter::Finish() {
  if (m_pages.empty()) {
    m_zip.Discard();
    throw std::runtime_error(m_folderName + ": the book has no pages");
  }
  const std::string identifier = m_identifier.Value();
  const std::string folder = epub_paths::kFolder;
  m_zip.AddDeflated("META-INF/container.xml", EpubContainerXml());
  m_zip.AddDeflated(epub_paths::kPackage, EpubPackageDocument(m_info, m_pages, identifier));
  m_zip.AddDeflated(folder + epub_paths::kNav, EpubNavDocument(m_info));
  m_zip.AddDeflated(folder + epub_paths::kNcx, EpubNcxDocument(m_info, identifier));
  m_zip.AddDeflated(folder + epub_paths::kStyle, EpubStyleSheet());
  return {{"", m_zip.Finish()}};
}
