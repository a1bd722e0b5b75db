#include "book/cbz_book.h"

#include <stdexcept>

#include "book/comic_info.h"
#include "book/page_file.h"

CbzBookWriter::CbzBookWriter(Disk& disk, const std::string& path, const std::string& folderName,
                             const BookInfo& info)
    : m_zip(disk, path), m_folderName(folderName), m_info(info) {}

void CbzBookWriter::AddPage(const BookPage& page) {
  m_zip.AddStored(PageEntryName(m_pages.size()), page.bytes);
  m_pages.push_back(SummaryOf(page));
}

BookContent CbzBookWriter::Finish() {
  if (m_pages.empty()) {
    m_zip.Discard();
    throw std::runtime_error(m_folderName + ": the book has no pages");
  }
  m_zip.AddDeflated("ComicInfo.xml", ComicInfoXml(m_info, m_pages));
  return {{"", m_zip.Finish()}};
}
