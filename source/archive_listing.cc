#include "source/archive_listing.h"

#include <archive.h>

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

}  // namespace

ArchiveContents ListArchive(const std::string& archivePath,
                            const std::function<bool(const std::string&)>& isPageName) {
  return ListArchive(ArchiveInput::File(archivePath), isPageName);
}

ArchiveContents ListArchive(const ArchiveInput& input,
                            const std::function<bool(const std::string&)>& isPageName) {
  const ArchiveNameLocale names;
  OpenedArchive opened = OpenArchive(input);
  if (!opened.reader) return Refused(*opened.error);
  archive* reader = opened.reader.get();
  const std::uint64_t expansionLimit = ArchiveExpansionLimit(opened.sizeOnDisk);

  // Every header first: the code page of names stored without one is
  // chosen from all of them.
  struct Header {
    ArchiveEntryFacts facts;
    std::optional<std::string> unusable;  // the library's words for a header it could not read
  };
  std::vector<Header> headers;
  ArchiveContents contents;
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
    if (index >= kMaxArchiveEntries) return Refused(ArchiveTooManyEntriesReason());
    Header header{ReadEntryFacts(entry), std::nullopt};
    if (status < ARCHIVE_WARN) {  // this header is unusable, the next may not be
      header.unusable = ArchiveErrorText(reader);
    } else if (header.facts.type == ArchiveEntryType::kFile) {
      if (header.facts.size > expansionLimit - declaredBytes) {
        return Refused(ArchiveExpansionReason(opened.sizeOnDisk));
      }
      declaredBytes += header.facts.size;
    }
    headers.push_back(std::move(header));
  }

  std::vector<std::string> storedNames;
  for (const Header& header : headers) storedNames.push_back(header.facts.storedName);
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
      } else {
        contents.remarks.push_back({shownName, "a second entry of the same name: only the first is read"});
      }
    }
  }
  return contents;
}
