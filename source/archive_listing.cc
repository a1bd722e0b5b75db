#include "source/archive_listing.h"

#include <archive.h>

#include <algorithm>
#include <optional>
#include <set>
#include <vector>

#include "source/archive_entry_rules.h"
#include "source/archive_limits.h"
#include "source/archive_name_locale.h"
#include "source/archive_open.h"
#include "source/entry_name_text.h"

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

// Every header first: the code page of names stored without one is
// chosen from all of them.
struct EntryHeader {
  ArchiveEntryFacts facts;
  std::optional<std::string> unusable;  // the library's words for a header it could not read
};

// Reads every header into `headers`, and the entries `toRead` wants into
// `contents`. False, with `contents` the refusal, when the archive is over a
// limit.
bool ReadHeaders(OpenedArchive& opened, const ArchiveEntriesToRead& toRead, std::vector<EntryHeader>& headers,
                 ArchiveContents& contents) {
  archive* reader = opened.reader.get();
  const std::uint64_t expansionLimit = ArchiveExpansionLimit(opened.sizeOnDisk);
  std::uint64_t declaredBytes = 0;
  for (int index = 0;; ++index) {
    archive_entry* entry = nullptr;
    const int status = archive_read_next_header(reader, &entry);
    if (std::optional<std::string> diskError = ArchiveReadError(opened.reader)) {
      contents.error = std::move(diskError);
      break;
    }
    if (status == ARCHIVE_EOF) break;
    if (status == ARCHIVE_FATAL) {
      contents.error = ArchiveErrorText(reader);
      break;
    }
    if (index >= kMaxArchiveEntries) {
      contents = Refused(ArchiveTooManyEntriesReason());
      return false;
    }
    EntryHeader header{ReadEntryFacts(entry), std::nullopt};
    if (status < ARCHIVE_WARN) {  // this header is unusable, the next may not be
      header.unusable = ArchiveErrorText(reader);
    } else if (header.facts.type == ArchiveEntryType::kFile) {
      if (header.facts.size > expansionLimit - declaredBytes) {
        contents = Refused(ArchiveExpansionReason(opened.sizeOnDisk));
        return false;
      }
      declaredBytes += header.facts.size;
    }
    // An entry to read on the way is read now, while the archive is at it.
    // Its name is judged as the library gives it: the names asked for are
    // ASCII (ComicInfo.xml), the same in every code page.
    if (!header.unusable && header.facts.type == ArchiveEntryType::kFile && toRead.wanted) {
      const ArchiveEntryInfo provisional{NormalizeEntryName(header.facts.storedName),
                                         header.facts.size, index, header.facts.storedName};
      if (toRead.wanted(provisional)) {
        contents.read.push_back(ReadEntryData(reader, provisional, toRead.byteLimit));
      }
    }
    headers.push_back(std::move(header));
  }
  return true;
}

// Names the entries in the code page chosen from all of them, and sorts
// them into pages and remarks.
void JudgeEntries(std::vector<EntryHeader>& headers, const std::function<bool(const std::string&)>& isPageName,
                  ArchiveContents& contents) {
  std::vector<std::string> storedNames;
  for (const EntryHeader& header : headers) storedNames.push_back(header.facts.storedName);
  const LegacyCodePage codePage = ChooseLegacyCodePage(storedNames);
  std::set<std::string> pageNames;
  for (std::size_t position = 0; position < headers.size(); ++position) {
    ArchiveEntryFacts& facts = headers[position].facts;
    const int index = static_cast<int>(position);
    if (!facts.storedName.empty()) facts.name = EntryNameText(facts.storedName, codePage);
    // Remarks show the name as stored: "/etc/x.png" must not read "etc/x.png".
    const std::string shownName = facts.name.empty() ? "entry " + std::to_string(index + 1) : facts.name;
    if (headers[position].unusable) {
      contents.remarks.push_back({shownName, *headers[position].unusable});
      continue;
    }
    const ArchiveEntryVerdict verdict = JudgeArchiveEntry(facts, isPageName);
    if (verdict.kind == ArchiveEntryVerdict::Kind::kRemarked) {
      contents.remarks.push_back({shownName, verdict.reason});
    } else if (verdict.kind == ArchiveEntryVerdict::Kind::kPage) {
      std::string pageName = NormalizeEntryName(facts.name);
      if (pageNames.insert(pageName).second) {
        contents.pages.push_back({std::move(pageName), facts.size, index, facts.storedName});
        for (ArchiveEntryRead& read : contents.read) {
          if (read.entry.index == index) read.entry = contents.pages.back();
        }
      } else {
        contents.remarks.push_back({shownName, "a second entry of the same name: only the first is read"});
      }
    }
  }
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
  const ArchiveNameLocale names;
  OpenedArchive opened = OpenArchive(input);
  if (!opened.reader) return Refused(*opened.error);
  ArchiveContents contents;
  std::vector<EntryHeader> headers;
  if (!ReadHeaders(opened, toRead, headers, contents)) return contents;
  JudgeEntries(headers, isPageName, contents);
  return contents;
}
