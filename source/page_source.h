#ifndef VELLORA_SOURCE_PAGE_SOURCE_H
#define VELLORA_SOURCE_PAGE_SOURCE_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/cimg_config.h"
#include "engine/page_settings.h"
#include "source/archive_listing.h"
#include "source/archive_page_stream.h"
#include "source/archive_reading_order.h"
#include "source/pdf_input.h"

// Where a book's pages come from: a folder of image files, or a comic
// archive read in memory. Either way the pages have one reading order (the
// natural order of their names; in an archive, of their whole paths, so its
// inner folders are flattened in that order) and reach the converter one by
// one.

// True for the names a comic archive may hold as pages: every image type
// the page reader decodes.
bool IsArchivePageName(const std::string& name);

// One page on its way to the converter, always in memory, in the form it
// has: a page file's bytes as stored, which the run decodes
// (DecodePageBytes(entry, ...)); or, where the source had to decode it
// itself (a PDF's lossless image or rendering, a webtoon's cut), its pixels,
// which go to the converter as they are. The run never reads a page file.
struct SourcePage {
  int position = 0;       // in reading order, from 0
  std::string name;       // for messages: the file's path, or "archive (entry)"
  std::string entry;      // the file's or the entry's name: its extension picks the decoder
  std::vector<unsigned char> bytes;
  VImage image;           // not empty: the page decoded, and no bytes
  std::optional<std::string> error;   // could not be read: the page fails with this
};

// A book's ComicInfo.xml is metadata, never a page: far smaller than one.
constexpr std::uint64_t kMaxComicInfoBytes = 1024 * 1024;

// The bytes of a book's ComicInfo.xml, or why they could not be read.
struct ComicInfoFile {
  std::string name;  // for messages: the file's path, or "archive (entry)"
  std::string bytes;
  std::optional<std::string> error;  // the system's or archive library's words, or the limit's
};

// A page that a webtoon's strip was joined without: it could not be read.
struct UnreadPage {
  std::string name;  // as SourcePage::name has it
  std::string reason;
};

class PageSource {
 public:
  // Lists the book's pages; nothing is read yet. A book that cannot be
  // listed has Error() and no pages.
  // Every file of the book is read through `disk` (the real file system
  // when null), now and when its pages are read; the disk must outlive the
  // source and every copy of it.
  static PageSource ForFolder(const std::string& folder, bool allImageTypes,
                              Disk* disk = nullptr);
  static PageSource ForArchive(const std::string& archive, Disk* disk = nullptr);
  // A PDF's pages in the PDF's order, named "page-0001.jpg" and so on: a
  // page that is one image is handed over as that image, unchanged when it
  // is a JPEG, decoded when it is stored losslessly; any other page is
  // rendered to an image covering `screen` (pdf_source.h). The same limits as
  // an archive's: pages, bytes, pixels.
  static PageSource ForPdf(const std::string& pdf, PdfScreen screen, Disk* disk = nullptr);
  // A book in one file (IsBookFileName): a PDF by its name, else an archive.
  static PageSource ForBookFile(const std::string& path, PdfScreen screen, Disk* disk = nullptr);

  // A book in one file is listed once, when the tree is scanned, and that
  // listing (the ComicInfo.xml of an archive with it) serves the run, which
  // then reads only the pages. It serves while the file is the one listed,
  // unchanged since: the same file (device and inode), size, and times of
  // the last change of its data and of the file. A folder's listing is
  // never kept, as its pages are files of their own.
  bool StillAsListed() const;
  // The same listing, a PDF's pages rendered to cover `screen`, the pages
  // read through `disk` (null: the real file system).
  PageSource ForScreen(PdfScreen screen, Disk* disk) const;

  // The same book with `pages` (held in memory, positions 0, 1, ... in
  // order) in place of its own: its ComicInfo.xml, remarks and not-pages
  // stay the book's.
  PageSource WithPages(std::vector<SourcePage> pages) const;
  // The book read as a webtoon: every page read now, joined into one strip
  // and cut into pages of the screen's shape between panels
  // (engine/webtoon_strip.h), each handed over decoded, named
  // "strip-0001.png" and so on.
  // A page that cannot be read is left out of the strip (PagesLeftOut says
  // which and why) and the rest joined; a book none of whose pages can be
  // read, or a strip over the pixel limit, leaves the book with Error() and
  // no pages. Nothing when `stopped` says so on the way: a book of long
  // strips takes a while to read and cut.
  std::optional<PageSource> AsWebtoon(
      const PageSettings& settings,
      const std::function<bool()>& stopped = [] { return false; }) const;

  const std::optional<std::string>& Error() const { return m_error; }
  int PageCount() const { return static_cast<int>(m_names.size()); }
  // Files that look like images but are not pages (folders), and archive
  // entries worth a word (an archive inside, an encrypted entry...), as
  // "name: reason" for archives and plain names for folders.
  const std::vector<std::string>& NotPages() const { return m_notPages; }
  const std::vector<std::string>& Remarks() const { return m_remarks; }
  // A webtoon's pages that could not be read (AsWebtoon), in reading order.
  const std::vector<UnreadPage>& PagesLeftOut() const { return m_leftOut; }

  // The book's ComicInfo.xml, at most kMaxComicInfoBytes: std::nullopt when
  // the book has none. Found when the book is listed: in an archive, the
  // entry ComicInfo.xml at its root (any case), or, when the archive holds
  // its pages in one top folder and has none at its root, the one in that
  // folder (one in any other inner folder describes something else and is
  // ignored), read with the listing; in a folder, the regular file
  // ComicInfo.xml (any case) beside the pages, read now.
  std::optional<ComicInfoFile> ReadComicInfo() const;

  // Reads every page and hands it to `deliver` once, in reading order,
  // whatever order an archive stores its pages in: `deliver` may wait for
  // the pages it was given before. An archive is read in one pass when its
  // pages are stored in reading order; otherwise pages read before their
  // turn are held, at most `heldByteLimit` bytes of them, and the rest read
  // again in further passes (archive_reading_order.h). Stops early when
  // `deliver` gives false. A page that cannot be read, or is over the
  // page-size limit (archive_limits.h), is delivered with its error and no
  // bytes; when the archive breaks off, every page stored from there on
  // comes with that reason.
  void Feed(const std::function<bool(SourcePage)>& deliver,
            std::size_t heldByteLimit = kPageBytesHeldAhead) const;

 private:
  void FeedPdf(const std::function<bool(SourcePage)>& deliver) const;
  // As Feed, but an archive's pages in the order it stores them, in one
  // pass and holding none: for a taker that puts each page in its place.
  void FeedAsStored(const std::function<bool(SourcePage)>& deliver) const;
  SourcePage ArchivePage(int position, ArchivePageData data) const;

  bool m_inMemory = false;
  std::vector<SourcePage> m_pages;  // in memory: reading order
  bool m_pdf = false;
  PdfScreen m_screen;  // PDFs: what a rendered page covers
  std::string m_path;
  Disk* m_disk = nullptr;  // null: the real file system
  bool m_archive = false;
  std::vector<std::string> m_names;           // reading order
  std::vector<ArchiveEntryInfo> m_entries;    // archives: the same pages, reading order
  std::vector<std::string> m_notPages;
  std::vector<std::string> m_remarks;
  std::vector<UnreadPage> m_leftOut;  // webtoons
  std::optional<ComicInfoFile> m_comicInfo;   // archives: as the listing read it
  std::optional<std::string> m_comicInfoFile;  // folders: its name
  std::optional<std::string> m_error;
  // Books in one file: the file as it was just before it was listed.
  struct FileState {
    std::uint64_t device = 0, inode = 0, size = 0;
    std::int64_t modified = 0, changed = 0;  // nanoseconds
    bool operator==(const FileState& other) const;
  };
  static std::optional<FileState> StateOf(const std::string& path);
  std::optional<FileState> m_listedState;
};

// The first page of a book, for a preview, read as Feed reads it (the same
// page-size limit), as encoded bytes: a page the source decoded is encoded
// as a PNG again, as its file would have been. Throws std::runtime_error
// saying why when there is none or it cannot be read.
struct PageBytes {
  std::string name;
  std::vector<unsigned char> bytes;
  VImage image;  // as SourcePage::image; ReadFirstPage leaves it empty
};
// A book in one file (`isArchive`) may be a PDF, whose first page is
// rendered to cover `screen` when it is not a single image.
PageBytes ReadFirstPage(const std::string& bookPath, bool isArchive, bool allImageTypes,
                        PdfScreen screen = {});

#endif
