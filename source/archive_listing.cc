#include "source/archive_listing.h"

#include <archive.h>

#include <algorithm>
#include <set>

#include "source/archive_entry_rules.h"
#include "source/archive_limits.h"
#include "source/archive_open.h"

namespace {

ArchiveContents Refused(std::string reason) {
  ArchiveContents contents;
  contents.error = std::move(reason);
  return contents;
}

// The current entry's data, at most `limit` bytes and one more, so that a
// caller can tell an entry over its limit whatever its header said.
ArchiveEntryRead ReadEntryData(archive* reader, const ArchiveEntryInfo& entry, std::uint64_t limit) {
  ArchiveEntryRead read;
  read.entry = entry;
  char chunk[16 * 1024];
  while (read.bytes.size() <= limit) {
    const la_ssize_t got = archive_read_data(reader, chunk, sizeof chunk);
    if (got == 0) break;
    if (got < 0) {
      read.bytes.clear();
      read.error = ArchiveErrorText(reader);
      break;
    }
    const std::size_t room = static_cast<std::size_t>(limit + 1 - read.bytes.size());
    read.bytes.append(chunk, std::min(static_cast<std::size_t>(got), room));
  }
  return read;
}

}  // namespace

ArchiveContents ListArchive(const std::string& archivePath,
                            const std::function<bool(const std::string&)>& isPageName) {
  return ListArchive(ArchiveInput::File(archivePath), isPageName);
}

ArchiveContents ListArchive(const ArchiveInput& input,
                            const std::function<bool(const std::string&)>& isPageName) {
  return ListArchive(input, isPageName, {});
}

ArchiveContents ListArchive(const ArchiveInput& input,
                            const std::function<bool(const std::string&)>& isPageName,
                            const ArchiveEntriesToRead& toRead) {
  OpenedArchive opened = OpenArchive(input);
  if (!opened.reader) return Refused(*opened.error);
  archive* reader = opened.reader.get();
  const std::uint64_t expansionLimit = ArchiveExpansionLimit(opened.sizeOnDisk);

  ArchiveContents contents;
  std::set<std::string> pageNames;
  std::uint64_t declaredBytes = 0;
  for (int index = 0;; ++index) {
    archive_entry* entry = nullptr;
    const int status = archive_read_next_header(reader, &entry);
    if (status == ARCHIVE_EOF) break;
    if (status == ARCHIVE_FATAL) {
      contents.error = ArchiveErrorText(reader);
      break;
    }
    if (index >= kMaxArchiveEntries) return Refused(ArchiveTooManyEntriesReason());
    const ArchiveEntryFacts facts = ReadEntryFacts(entry);
    // Remarks show the name as stored: "/etc/x.png" must not read "etc/x.png".
    const std::string storedName = facts.name.empty() ? "entry " + std::to_string(index + 1) : facts.name;
    if (status < ARCHIVE_WARN) {  // this header is unusable, the next may not be
      contents.remarks.push_back({storedName, ArchiveErrorText(reader)});
      continue;
    }
    if (facts.type == ArchiveEntryType::kFile) {
      if (facts.size > expansionLimit - declaredBytes) {
        return Refused(ArchiveExpansionReason(opened.sizeOnDisk));
      }
      declaredBytes += facts.size;
    }
    const ArchiveEntryVerdict verdict = JudgeArchiveEntry(facts, isPageName);
    if (verdict.kind == ArchiveEntryVerdict::Kind::kRemarked) {
      contents.remarks.push_back({storedName, verdict.reason});
    } else if (verdict.kind == ArchiveEntryVerdict::Kind::kPage) {
      std::string pageName = NormalizeEntryName(facts.name);
      if (pageNames.insert(pageName).second) {
        contents.pages.push_back({std::move(pageName), facts.size, index});
        if (toRead.wanted && toRead.wanted(contents.pages.back())) {
          contents.read.push_back(ReadEntryData(reader, contents.pages.back(), toRead.byteLimit));
        }
      } else {
        contents.remarks.push_back({storedName, "a second entry of the same name: only the first is read"});
      }
    }
  }
  return contents;
}
