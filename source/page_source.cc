#include "source/page_source.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <system_error>

#include "engine/image_formats.h"
#include "engine/png_writer.h"
#include "engine/webtoon_strip.h"
#include "source/archive_name.h"
#include "source/archive_page_stream.h"
#include "source/folder_page.h"
#include "source/image_files.h"
#include "source/natural_order.h"
#include "source/pdf_source.h"

namespace {

bool IsComicInfoName(const std::string& name) {
  std::string lowered = name;
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lowered == "comicinfo.xml";
}

std::string ComicInfoTooLargeReason() {
  return "it is larger than " + std::to_string(kMaxComicInfoBytes / 1024) +
         " KiB, the limit for a ComicInfo.xml";
}

// The folder's ComicInfo.xml; of several spellings, "ComicInfo.xml" itself,
// else the first by name, so the choice never depends on the listing order.
std::optional<std::string> FindComicInfoFile(const std::string& folder) {
  namespace fs = std::filesystem;
  std::optional<std::string> found;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    std::error_code typeError;
    if (!IsComicInfoName(name) || !it->is_regular_file(typeError)) continue;
    if (!found || name == "ComicInfo.xml" || (*found != "ComicInfo.xml" && name < *found)) {
      found = name;
    }
  }
  return found;
}

// Where an archive's ComicInfo.xml is looked for: its root, or the one
// folder that holds everything when the archive was made of a book's folder
// ("Vol 1/p1.jpg", "Vol 1/ComicInfo.xml"), as Kavita's and many scanners'
// archives are. "" for the root, else "Vol 1/". `entries`: the pages and the
// ComicInfo.xml entries.
std::string ComicInfoFolder(const std::vector<ArchiveEntryInfo>& entries) {
  std::optional<std::string> top;
  for (const ArchiveEntryInfo& entry : entries) {
    const std::size_t slash = entry.path.find('/');
    if (slash == std::string::npos) {
      if (IsComicInfoName(entry.path)) return "";
      top = "";
      continue;
    }
    const std::string folder = entry.path.substr(0, slash + 1);
    if (top && *top != folder) top = "";
    if (!top) top = folder;
  }
  return top.value_or("");
}

// An archive's ComicInfo.xml, `entry`, as the listing read it.
ComicInfoFile ArchiveComicInfo(const std::string& archive, const ArchiveEntryInfo& entry,
                               const std::vector<ArchiveEntryRead>& read) {
  ComicInfoFile file;
  file.name = archive + " (" + entry.path + ")";
  const auto found = std::find_if(read.begin(), read.end(), [&entry](const ArchiveEntryRead& r) {
    return r.entry.index == entry.index;
  });
  if (entry.size > kMaxComicInfoBytes) {
    file.error = ComicInfoTooLargeReason();
  } else if (found == read.end()) {
    file.error = "the archive ends before it";
  } else if (found->error) {
    file.error = found->error;
  } else if (found->bytes.size() > kMaxComicInfoBytes) {  // its header said less
    file.error = ComicInfoTooLargeReason();
  } else {
    file.bytes = found->bytes;
  }
  return file;
}

}  // namespace

bool IsArchivePageName(const std::string& name) { return IsSupportedImageName(name); }

PageSource PageSource::ForFolder(const std::string& folder, bool allImageTypes, Disk* disk) {
  PageSource source;
  source.m_path = folder;
  source.m_disk = disk;
  ImageListing listing = ListImageFiles(folder, allImageTypes);
  source.m_names = std::move(listing.names);
  source.m_notPages = std::move(listing.notPages);
  source.m_error = std::move(listing.error);
  if (!source.m_error) source.m_comicInfoFile = FindComicInfoFile(folder);
  return source;
}

PageSource PageSource::ForArchive(const std::string& archive, Disk* disk) {
  PageSource source;
  source.m_path = archive;
  source.m_disk = disk;
  source.m_archive = true;
  source.m_listedState = StateOf(archive);
  // ComicInfo.xml is listed beside the pages, then taken out of them. The
  // first at the root and the first one folder down (where the book may
  // keep it: ComicInfoFolder) are read on the way, so that the archive is
  // read only once more, for its pages.
  bool rootFound = false;
  bool folderFound = false;
  ArchiveEntriesToRead comicInfo;
  comicInfo.byteLimit = kMaxComicInfoBytes;
  comicInfo.wanted = [&rootFound, &folderFound](const ArchiveEntryInfo& entry) {
    const std::size_t slash = entry.path.find('/');
    const bool atRoot = slash == std::string::npos;
    if (!atRoot && entry.path.find('/', slash + 1) != std::string::npos) return false;
    if (!IsComicInfoName(entry.path.substr(atRoot ? 0 : slash + 1))) return false;
    bool& found = atRoot ? rootFound : folderFound;
    if (found) return false;
    found = true;
    return entry.size <= kMaxComicInfoBytes;
  };
  ArchiveContents contents = ListArchive(
      ArchiveInput::File(archive, disk),
      [](const std::string& name) { return IsArchivePageName(name) || IsComicInfoName(name); },
      comicInfo);
  const auto comicInfos = std::stable_partition(
      contents.pages.begin(), contents.pages.end(), [](const ArchiveEntryInfo& entry) {
        return !IsComicInfoName(entry.path.substr(entry.path.rfind('/') + 1));
      });
  const std::string comicInfoFolder = ComicInfoFolder(contents.pages);
  for (auto it = comicInfos; it != contents.pages.end(); ++it) {
    if (it->path.rfind('/') + 1 == comicInfoFolder.size() &&
        it->path.compare(0, comicInfoFolder.size(), comicInfoFolder) == 0) {
      // In archive order: the first there.
      source.m_comicInfo = ArchiveComicInfo(archive, *it, contents.read);
      break;
    }
  }
  contents.pages.erase(comicInfos, contents.pages.end());
  std::stable_sort(contents.pages.begin(), contents.pages.end(),
                   [](const ArchiveEntryInfo& a, const ArchiveEntryInfo& b) {
                     return NaturalLess(a.path, b.path);
                   });
  for (const ArchiveEntryInfo& entry : contents.pages) source.m_names.push_back(entry.path);
  source.m_entries = std::move(contents.pages);
  for (const ArchiveRemark& remark : contents.remarks) {
    source.m_remarks.push_back(remark.path + ": " + remark.reason);
  }
  source.m_error = std::move(contents.error);
  if (source.m_error) {
    source.m_names.clear();
    source.m_entries.clear();
    source.m_comicInfo.reset();
  }
  return source;
}

std::optional<ComicInfoFile> PageSource::ReadComicInfo() const {
  ComicInfoFile file;
  if (m_comicInfoFile) {
    file.name = m_path + "/" + *m_comicInfoFile;
    std::error_code error;
    if (std::filesystem::file_size(file.name, error) > kMaxComicInfoBytes && !error) {
      file.error = ComicInfoTooLargeReason();
      return file;
    }
    FolderPageBytes read = ReadFolderPage(file.name, m_disk);
    if (read.error) {
      file.error = std::move(read.error);
    } else if (read.bytes.size() > kMaxComicInfoBytes) {  // grew since
      file.error = ComicInfoTooLargeReason();
    } else {
      file.bytes.assign(read.bytes.begin(), read.bytes.end());
    }
    return file;
  }
  return m_comicInfo;
}

PageSource PageSource::ForPdf(const std::string& pdf, PdfScreen screen, Disk* disk) {
  PageSource source;
  source.m_path = pdf;
  source.m_disk = disk;
  source.m_pdf = true;
  source.m_screen = screen;
  source.m_listedState = StateOf(pdf);
  PdfListing listing = ListPdf(PdfInput::File(pdf, disk));
  source.m_remarks = std::move(listing.remarks);
  source.m_error = std::move(listing.error);
  // A page's extension is known only once it is read: listed by number.
  for (int index = 0; index < listing.pageCount; ++index) {
    source.m_names.push_back(PdfPageEntry(index, ""));
  }
  return source;
}

PageSource PageSource::ForBookFile(const std::string& path, PdfScreen screen, Disk* disk) {
  return IsPdfName(path) ? ForPdf(path, screen, disk) : ForArchive(path, disk);
}

bool PageSource::FileState::operator==(const FileState& other) const {
  return device == other.device && inode == other.inode && size == other.size &&
         modified == other.modified && changed == other.changed;
}

std::optional<PageSource::FileState> PageSource::StateOf(const std::string& path) {
  struct stat facts {};
  if (::stat(path.c_str(), &facts) != 0 || !S_ISREG(facts.st_mode)) return std::nullopt;
  const auto nanoseconds = [](const timespec& time) {
    return static_cast<std::int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
  };
  FileState state;
  state.device = static_cast<std::uint64_t>(facts.st_dev);
  state.inode = static_cast<std::uint64_t>(facts.st_ino);
  state.size = static_cast<std::uint64_t>(facts.st_size);
  state.modified = nanoseconds(facts.st_mtim);
  state.changed = nanoseconds(facts.st_ctim);
  return state;
}

bool PageSource::StillAsListed() const {
  if (m_inMemory || (!m_archive && !m_pdf) || !m_listedState) return false;
  const std::optional<FileState> now = StateOf(m_path);
  return now && *now == *m_listedState;
}

PageSource PageSource::ForScreen(PdfScreen screen, Disk* disk) const {
  PageSource source = *this;
  source.m_screen = screen;
  source.m_disk = disk;
  return source;
}

PageSource PageSource::WithPages(std::vector<SourcePage> pages) const {
  PageSource source = *this;
  source.m_inMemory = true;
  source.m_pdf = false;
  source.m_archive = false;
  source.m_entries.clear();
  source.m_names.clear();
  for (const SourcePage& page : pages) source.m_names.push_back(page.entry);
  source.m_pages = std::move(pages);
  return source;
}

std::optional<PageSource> PageSource::AsWebtoon(const PageSettings& settings,
                                                const std::function<bool()>& stopped) const {
  // A folder without pages is no book, webtoon or not.
  if (m_error || PageCount() == 0) return *this;
  WebtoonStrip strip(PageCount());
  bool halted = false;
  const auto halt = [&halted, &stopped] { return halted = halted || stopped(); };
  // Each page's name and entry, by position, for the pages left out.
  std::map<int, std::pair<std::string, std::string>> names;
  // The strip puts each page in its place: the archive's own order will do.
  FeedAsStored([&strip, &halt, &names](SourcePage page) {
    if (halt()) return false;
    names[page.position] = {page.name, page.entry};
    if (page.error) {
      strip.LeaveOut(page.position, page.entry + ": " + *page.error);
      return true;
    }
    if (!page.image.is_empty()) {
      return strip.AddDecodedPage(page.position, page.entry, std::move(page.image));
    }
    return strip.AddPage(page.position, page.entry, page.bytes.data(), page.bytes.size());
  });
  if (halt()) return std::nullopt;
  std::vector<VImage> cut =
      strip.Cut(settings.deviceWidth, settings.deviceHeight, settings.imageInterpolation, halt);
  if (halt()) return std::nullopt;
  if (strip.Error()) {
    PageSource refused = WithPages({});
    refused.m_error = strip.Error();
    return refused;
  }
  std::vector<SourcePage> pages;
  for (std::size_t index = 0; index < cut.size(); ++index) {
    SourcePage page;
    page.position = static_cast<int>(index);
    const std::string number = std::to_string(index + 1);
    page.entry = "strip-" + std::string(number.size() < 4 ? 4 - number.size() : 0, '0') + number +
                 ".png";
    page.name = m_path + " (" + page.entry + ")";
    page.image = std::move(cut[index]);
    pages.push_back(std::move(page));
  }
  PageSource joined = WithPages(std::move(pages));
  std::vector<WebtoonStrip::LeftOutPage> leftOut = strip.LeftOut();
  std::sort(leftOut.begin(), leftOut.end(),
            [](const WebtoonStrip::LeftOutPage& a, const WebtoonStrip::LeftOutPage& b) {
              return a.position < b.position;
            });
  for (WebtoonStrip::LeftOutPage& page : leftOut) {
    const auto& [name, entry] = names[page.position];
    // The reader's message starts with the entry; the page is named apart.
    const std::string prefix = entry + ": ";
    std::string reason = std::move(page.reason);
    if (reason.compare(0, prefix.size(), prefix) == 0) reason.erase(0, prefix.size());
    joined.m_leftOut.push_back({name, std::move(reason)});
  }
  return joined;
}

// Page by page in the PDF's order; a PDF that no longer opens fails every
// page with the reason.
void PageSource::FeedPdf(const std::function<bool(SourcePage)>& deliver) const {
  PdfPageReader reader(PdfInput::File(m_path, m_disk), m_screen);
  for (int position = 0; position < PageCount(); ++position) {
    PdfPage read = reader.Read(position);
    SourcePage page;
    page.position = position;
    page.entry = std::move(read.entry);
    page.name = m_path + " (page " + std::to_string(position + 1) + ")";
    page.bytes = std::move(read.bytes);
    page.image = std::move(read.image);
    page.error = std::move(read.error);
    if (!deliver(std::move(page))) return;
  }
}

void PageSource::Feed(const std::function<bool(SourcePage)>& deliver,
                      std::size_t heldByteLimit) const {
  if (!m_archive || m_inMemory) {
    FeedAsStored(deliver);  // stored in reading order
    return;
  }
  ReadArchiveInReadingOrder(ArchiveInput::File(m_path, m_disk), m_entries, heldByteLimit,
                            [this, &deliver](int position, ArchivePageData data) {
                              return deliver(ArchivePage(position, std::move(data)));
                            });
}

SourcePage PageSource::ArchivePage(int position, ArchivePageData data) const {
  SourcePage page;
  page.position = position;
  page.name = m_path + " (" + data.entry.path + ")";
  page.entry = std::move(data.entry.path);
  page.bytes = std::move(data.bytes);
  page.error = std::move(data.error);
  return page;
}

void PageSource::FeedAsStored(const std::function<bool(SourcePage)>& deliver) const {
  if (m_inMemory) {
    for (const SourcePage& page : m_pages) {
      if (!deliver(page)) return;
    }
    return;
  }
  if (m_pdf) {
    FeedPdf(deliver);
    return;
  }
  if (!m_archive) {
    for (int position = 0; position < PageCount(); ++position) {
      SourcePage page;
      page.position = position;
      page.entry = m_names[static_cast<size_t>(position)];
      page.name = m_path + "/" + page.entry;
      FolderPageBytes read = ReadFolderPage(page.name, m_disk);
      page.bytes = std::move(read.bytes);
      page.error = std::move(read.error);
      if (!deliver(std::move(page))) return;
    }
    return;
  }
  std::map<int, int> positionOfEntry;
  for (int position = 0; position < PageCount(); ++position) {
    positionOfEntry[m_entries[static_cast<size_t>(position)].index] = position;
  }
  ArchivePageStream stream(ArchiveInput::File(m_path, m_disk), m_entries);
  // What the pages the stream never reaches fail with.
  std::string breakReason = "the archive ends before this page";
  while (!positionOfEntry.empty()) {
    std::optional<ArchivePageData> data = stream.Next();
    if (!data) break;
    const auto found = positionOfEntry.find(data->entry.index);
    if (found == positionOfEntry.end()) {
      if (!data->fatal) continue;
      if (data->error) breakReason = *data->error;
      break;
    }
    const int position = found->second;
    positionOfEntry.erase(found);
    const bool fatal = data->fatal;
    if (fatal && data->error) breakReason = *data->error;
    if (!deliver(ArchivePage(position, std::move(*data)))) return;
    if (fatal) break;
  }
  for (const auto& [index, position] : positionOfEntry) {
    ArchivePageData missing;
    missing.entry = m_entries[static_cast<size_t>(position)];
    missing.error = breakReason;
    if (!deliver(ArchivePage(position, std::move(missing)))) return;
  }
}

PageBytes ReadFirstPage(const std::string& bookPath, bool isArchive, bool allImageTypes,
                        PdfScreen screen) {
  const PageSource source = isArchive ? PageSource::ForBookFile(bookPath, screen)
                                      : PageSource::ForFolder(bookPath, allImageTypes);
  if (source.Error()) throw std::runtime_error(bookPath + ": " + *source.Error());
  if (source.PageCount() == 0) throw std::runtime_error(bookPath + ": it holds no page");
  PageBytes first;
  std::optional<std::string> error;
  bool seen = false;
  // The first page comes first, however late an archive stores it; none of
  // the pages read on the way there is kept.
  source.Feed(
      [&](SourcePage page) {
        seen = true;
        first.name = page.name;
        error = page.error;
        first.bytes = page.image.is_empty() ? std::move(page.bytes) : EncodePngPage(page.image);
        return false;
      },
      0);
  if (!seen) error = "it can not be read";
  if (error) throw std::runtime_error(first.name + ": " + *error);
  return first;
}
