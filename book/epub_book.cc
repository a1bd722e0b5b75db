#include "book/epub_book.h"

#include <stdexcept>

#include "book/epub_documents.h"
#include "book/epub_identifier.h"
#include "book/epub_package.h"
#include "book/page_file.h"
#include "book/zip_writer.h"

void WriteEpubBook(const std::string& path, const BookInfo& info,
                   const std::vector<BookPage>& pages) {
  if (pages.empty()) throw std::runtime_error("Cannot write " + path + ": the book has no pages");
  // Reads every page, so a missing one is found before anything is created.
  const std::string identifier = EpubIdentifier(info, pages);

  ZipWriter zip(path);
  // First, stored, without an extra field: readers identify the file by
  // "mimetype" and its text at a fixed offset.
  zip.AddStored("mimetype", "application/epub+zip");
  zip.AddDeflated("META-INF/container.xml", EpubContainerXml());
  const std::string folder = epub_paths::kFolder;
  zip.AddDeflated(epub_paths::kPackage, EpubPackageDocument(info, pages, identifier));
  zip.AddDeflated(folder + epub_paths::kNav, EpubNavDocument(info));
  zip.AddDeflated(folder + epub_paths::kNcx, EpubNcxDocument(info, identifier));
  zip.AddDeflated(folder + epub_paths::kStyle, EpubStyleSheet());
  for (size_t i = 0; i < pages.size(); ++i) {
    zip.AddDeflated(folder + epub_paths::PageDocument(i), EpubPageDocument(pages[i], i));
    zip.AddStored(folder + epub_paths::PageImage(i), ReadPageFile(pages[i].file));
  }
  zip.Finish();
}
