#include "source/archive_page_stream.h"

#include <archive.h>

#include <algorithm>

#include "source/archive_entry_rules.h"
#include "source/archive_limits.h"
#include "source/archive_name_locale.h"
#include "source/entry_name_text.h"

namespace {

constexpr std::size_t kReadChunkBytes = 256 * 1024;

}  // namespace

ArchivePageStream::ArchivePageStream(std::string archivePath, std::vector<ArchiveEntryInfo> pages)
    : ArchivePageStream(ArchiveInput::File(std::move(archivePath)), std::move(pages)) {}

ArchivePageStream::ArchivePageStream(ArchiveInput input, std::vector<ArchiveEntryInfo> pages)
    : input_(std::move(input)), pages_(std::move(pages)) {
  std::stable_sort(pages_.begin(), pages_.end(),
                   [](const ArchiveEntryInfo& a, const ArchiveEntryInfo& b) { return a.index < b.index; });
  pages_.erase(std::unique(pages_.begin(), pages_.end(),
                           [](const ArchiveEntryInfo& a, const ArchiveEntryInfo& b) {
                             return a.index == b.index;
                           }),
               pages_.end());
}

ArchivePageData ArchivePageStream::Fatal(std::string reason) {
  finished_ = true;
  reader_.reset();
  ArchivePageData data;
  data.entry = pages_[nextPage_];
  data.error = std::move(reason);
  data.fatal = true;
  return data;
}

std::optional<ArchivePageData> ArchivePageStream::Next() {
  if (finished_ || nextPage_ >= pages_.size()) return std::nullopt;
  // For every call: the reader converts names as each header is read.
  const ArchiveNameLocale names;
  if (!started_) {
    started_ = true;
    OpenedArchive opened = OpenArchive(input_);
    if (!opened.reader) return Fatal(*opened.error);
    reader_ = std::move(opened.reader);
    archiveBytes_ = opened.sizeOnDisk;
  }
  const ArchiveEntryInfo& wanted = pages_[nextPage_];
  while (true) {
    archive_entry* header = nullptr;
    const int status = archive_read_next_header(reader_.get(), &header);
    if (std::optional<std::string> diskError = ArchiveReadError(reader_)) return Fatal(std::move(*diskError));
    if (status == ARCHIVE_EOF) {
      return Fatal("the archive ends before this page: it has changed since it was listed");
    }
    if (status == ARCHIVE_FATAL) return Fatal(ArchiveErrorText(reader_.get()));
    if (++entryIndex_ >= kMaxArchiveEntries) return Fatal(ArchiveTooManyEntriesReason());
    if (entryIndex_ < wanted.index) {
      if (status < ARCHIVE_WARN) continue;  // no data to reach
      if (std::optional<std::string> reason = DrainCurrentEntry()) return Fatal(std::move(*reason));
      continue;
    }
    if (entryIndex_ > wanted.index) {  // cannot happen with indices from a listing
      return Fatal("the archive has no entry at position " + std::to_string(wanted.index + 1));
    }
    if (status < ARCHIVE_WARN) {
      ArchivePageData data;
      data.entry = pages_[nextPage_++];
      data.error = ArchiveErrorText(reader_.get());
      return data;
    }
    return ReadCurrentEntry(header);
  }
}

ArchivePageData ArchivePageStream::ReadCurrentEntry(archive_entry* header) {
  const ArchiveEntryFacts facts = ReadEntryFacts(header);
  const ArchiveEntryInfo& wanted = pages_[nextPage_];
  const std::string found = EntryNameText(facts.storedName, ChooseLegacyCodePage({facts.storedName}));
  // A page from a listing is matched by its stored name, one given by its
  // path alone by the path.
  if (wanted.storedName.empty() ? NormalizeEntryName(found) != wanted.path
                                : facts.storedName != wanted.storedName) {
    return Fatal("the archive has changed since it was listed: \"" + NormalizeEntryName(found) +
                 "\" stands where \"" + pages_[nextPage_].path + "\" was");
  }
  ArchivePageData data;
  data.entry = pages_[nextPage_];
  if (facts.size > kMaxPageBytes) {
    ++nextPage_;
    data.error = PageTooLargeReason();
    return data;
  }
  // Headers can lie, so the limits are checked against what really comes out.
  data.bytes.reserve(static_cast<std::size_t>(facts.size) + kReadChunkBytes);
  std::size_t used = 0;
  while (true) {
    data.bytes.resize(used + kReadChunkBytes);
    const la_ssize_t got = archive_read_data(reader_.get(), data.bytes.data() + used, kReadChunkBytes);
    if (std::optional<std::string> diskError = ArchiveReadError(reader_)) return Fatal(std::move(*diskError));
    if (got == 0) break;
    if (got == ARCHIVE_FATAL) return Fatal(ArchiveErrorText(reader_.get()));
    if (got < 0) {
      ++nextPage_;
      data.bytes.clear();
      data.error = (facts.encrypted ? "the page is encrypted: " : "") + ArchiveErrorText(reader_.get());
      return data;
    }
    used += static_cast<std::size_t>(got);
    if (used > kMaxPageBytes) return Fatal(PageTooLargeReason());
    if (bytesExpanded_ + used > ArchiveExpansionLimit(archiveBytes_)) {
      return Fatal(ArchiveExpansionReason(archiveBytes_));
    }
  }
  data.bytes.resize(used);
  bytesExpanded_ += used;
  ++nextPage_;
  return data;
}

// Leaving an entry to libarchive's own skip would expand it out of our sight
// wherever skipping means decompressing (solid rar and 7z, zips whose sizes
// are known only after the data): an archive of huge entries that are not
// pages would expand without bound. So the entries we pass over are read
// through, and their bytes count like a page's.
std::optional<std::string> ArchivePageStream::DrainCurrentEntry() {
  if (skipBuffer_.empty()) skipBuffer_.resize(kReadChunkBytes);
  const std::uint64_t limit = ArchiveExpansionLimit(archiveBytes_);
  while (true) {
    const la_ssize_t got = archive_read_data(reader_.get(), skipBuffer_.data(), skipBuffer_.size());
    if (std::optional<std::string> diskError = ArchiveReadError(reader_)) return diskError;
    if (got == 0) return std::nullopt;
    if (got == ARCHIVE_FATAL) return ArchiveErrorText(reader_.get());
    // This entry's data cannot be read (encrypted, say); the next header can.
    if (got < 0) return std::nullopt;
    bytesExpanded_ += static_cast<std::uint64_t>(got);
    if (bytesExpanded_ > limit) return ArchiveExpansionReason(archiveBytes_);
  }
}
