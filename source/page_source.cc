#include "source/page_source.h"

#include <algorithm>
#include <map>
#include <stdexcept>

#include "engine/image_formats.h"
#include "source/archive_page_stream.h"
#include "source/image_files.h"
#include "source/natural_order.h"
#include "source/folder_page.h"

bool IsArchivePageName(const std::string& name) { return IsSupportedImageName(name); }

PageSource PageSource::ForFolder(const std::string& folder, bool allImageTypes) {
  PageSource source;
  source.m_path = folder;
  ImageListing listing = ListImageFiles(folder, allImageTypes);
  source.m_names = std::move(listing.names);
  source.m_notPages = std::move(listing.notPages);
  source.m_error = std::move(listing.error);
  return source;
}

PageSource PageSource::ForArchive(const std::string& archive) {
  PageSource source;
  source.m_path = archive;
  source.m_archive = true;
  ArchiveContents contents = ListArchive(archive, IsArchivePageName);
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
  }
  return source;
}

void PageSource::Feed(const std::function<bool(SourcePage)>& deliver) const {
  if (!m_archive) {
    for (int position = 0; position < PageCount(); ++position) {
      SourcePage page;
      page.position = position;
      page.entry = m_names[static_cast<size_t>(position)];
      page.name = m_path + "/" + page.entry;
      FolderPageBytes read = ReadFolderPage(page.name);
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
  auto entryName = [this](const std::string& entry) { return m_path + " (" + entry + ")"; };
  ArchivePageStream stream(m_path, m_entries);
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
    SourcePage page;
    page.position = found->second;
    page.name = entryName(data->entry.path);
    page.entry = data->entry.path;
    page.bytes = std::move(data->bytes);
    page.error = std::move(data->error);
    positionOfEntry.erase(found);
    if (data->fatal && page.error) breakReason = *page.error;
    if (!deliver(std::move(page))) return;
    if (data->fatal) break;
  }
  for (const auto& [index, position] : positionOfEntry) {
    SourcePage page;
    page.position = position;
    page.name = entryName(m_names[static_cast<size_t>(position)]);
    page.entry = m_names[static_cast<size_t>(position)];
    page.error = breakReason;
    if (!deliver(std::move(page))) return;
  }
}

PageBytes ReadFirstPage(const std::string& bookPath, bool isArchive, bool allImageTypes) {
  const PageSource source =
      isArchive ? PageSource::ForArchive(bookPath) : PageSource::ForFolder(bookPath, allImageTypes);
  if (source.Error()) throw std::runtime_error(bookPath + ": " + *source.Error());
  if (source.PageCount() == 0) throw std::runtime_error(bookPath + ": it holds no page");
  PageBytes first;
  std::optional<std::string> error;
  bool seen = false;
  source.Feed([&](SourcePage page) {
    if (page.position != 0) return true;  // an archive may store its first page late
    seen = true;
    first.name = page.name;
    error = page.error;
    first.bytes = std::move(page.bytes);
    return false;
  });
  if (!seen) error = "it can not be read";
  if (error) throw std::runtime_error(first.name + ": " + *error);
  return first;
}
