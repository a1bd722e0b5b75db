#include "book/cbz_book.h"

#include <cstdint>
#include <stdexcept>

#include "book/comic_info.h"
#include "book/page_file.h"
#include "book/zip_writer.h"

void WriteCbzBook(const std::string& path, const BookInfo& info,
                  const std::vector<BookPage>& pages) {
  if (pages.empty()) throw std::runtime_error("Cannot write " + path + ": the book has no pages");
  // A missing page is found before anything is created.
  std::vector<std::uint64_t> sizes;
  for (const BookPage& page : pages) sizes.push_back(PageFileSize(page.file));
  ZipWriter zip(path);
  // The metadata goes first, where a reader streaming the archive meets the
  // reading direction before the first page.
  zip.AddDeflated("ComicInfo.xml", ComicInfoXml(info, pages, sizes));
  for (size_t i = 0; i < pages.size(); ++i) {
    zip.AddStored(PageEntryName(i), ReadPageFile(pages[i].file));
  }
  zip.Finish();
}
