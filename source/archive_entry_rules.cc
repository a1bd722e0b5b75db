#include "source/archive_entry_rules.h"

#include <archive_entry.h>

#include <vector>

#include "engine/image_formats.h"
#include "source/archive_name.h"

namespace {

std::vector<std::string> NameParts(const std::string& name) {
  std::vector<std::string> parts;
  std::string part;
  for (const char c : name + "/") {
    if (c != '/' && c != '\\') {
      part += c;
      continue;
    }
    if (!part.empty() && part != ".") parts.push_back(part);
    part.clear();
  }
  return parts;
}

std::string Lowered(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

std::string LoweredExtension(const std::string& fileName) {
  const std::size_t dot = fileName.rfind('.');
  return dot == std::string::npos ? std::string() : Lowered(fileName.substr(dot));
}

bool OneOf(const std::string& value, std::initializer_list<const char*> choices) {
  for (const char* choice : choices) {
    if (value == choice) return true;
  }
  return false;
}

// An extracting tool would put such an entry outside its target folder; we
// never extract, but such a name is made to attack, not to be a page.
bool PointsOutside(const std::string& name, const std::vector<std::string>& parts) {
  if (!name.empty() && (name[0] == '/' || name[0] == '\\')) return true;
  if (!parts.empty() && parts[0].size() == 2 && parts[0][1] == ':') return true;  // C:
  for (const std::string& part : parts) {
    if (part == "..") return true;
  }
  return false;
}

bool IsHiddenOrMacResource(const std::vector<std::string>& parts) {
  for (const std::string& part : parts) {
    if (part == "__MACOSX" || (part[0] == '.' && part != "..")) return true;
  }
  return false;
}

// Files that come with scans and are no business of the reader.
bool IsBookkeeping(const std::string& fileName) {
  const std::string lowered = Lowered(fileName);
  return OneOf(lowered, {"comicinfo.xml", "thumbs.db", "desktop.ini"}) ||
         OneOf(LoweredExtension(fileName),
               {".txt", ".nfo", ".diz", ".xml", ".md", ".htm", ".html", ".url", ".sfv", ".md5",
                ".sha1", ".json", ".yaml", ".yml", ".ini", ".log"});
}

ArchiveEntryVerdict Remark(std::string reason) {
  return {ArchiveEntryVerdict::Kind::kRemarked, std::move(reason)};
}

}  // namespace

ArchiveEntryFacts ReadEntryFacts(archive_entry* entry) {
  ArchiveEntryFacts facts;
  // In the locale's form first: under ArchiveNameLocale that is UTF-8 for a
  // declared name and the bytes for any other, where the UTF-8 form of bytes
  // that are not UTF-8 would be refused. The UTF-8 form is left for the names
  // a reader sets as UTF-8 only.
  const char* name = archive_entry_pathname(entry);
  if (!name) name = archive_entry_pathname_utf8(entry);
  if (name) facts.storedName = name;
  switch (archive_entry_filetype(entry)) {
    case AE_IFDIR: facts.type = ArchiveEntryType::kDirectory; break;
    case AE_IFLNK: facts.type = ArchiveEntryType::kLink; break;
    case AE_IFCHR:
    case AE_IFBLK:
    case AE_IFIFO:
    case AE_IFSOCK: facts.type = ArchiveEntryType::kDeviceOrPipe; break;
    default: facts.type = ArchiveEntryType::kFile; break;
  }
  // A tar hard link says it is a regular file; its data is elsewhere.
  if (archive_entry_hardlink(entry) || archive_entry_hardlink_utf8(entry)) {
    facts.type = ArchiveEntryType::kLink;
  }
  if (archive_entry_size_is_set(entry) && archive_entry_size(entry) > 0) {
    facts.size = static_cast<std::uint64_t>(archive_entry_size(entry));
  }
  facts.encrypted = archive_entry_is_encrypted(entry) != 0;
  return facts;
}

std::string NormalizeEntryName(const std::string& name) {
  std::string joined;
  for (const std::string& part : NameParts(name)) {
    if (!joined.empty()) joined += '/';
    joined += part;
  }
  return joined;
}

ArchiveEntryVerdict JudgeArchiveEntry(const ArchiveEntryFacts& facts,
                                      const std::function<bool(const std::string&)>& isPageName) {
  if (facts.name.empty()) return Remark("the entry's name cannot be read");
  if (facts.type == ArchiveEntryType::kDirectory) return {};
  const std::vector<std::string> parts = NameParts(facts.name);
  if (PointsOutside(facts.name, parts)) {
    return Remark("the name points outside the archive (absolute, or with \"..\"): not read");
  }
  if (IsHiddenOrMacResource(parts)) return {};
  if (facts.type == ArchiveEntryType::kLink) return Remark("a link is not a page: not followed");
  if (facts.type == ArchiveEntryType::kDeviceOrPipe) {
    return Remark("a device, fifo or socket is not a page");
  }
  const std::string fileName = parts.empty() ? std::string() : parts.back();
  if (isPageName(fileName)) return {ArchiveEntryVerdict::Kind::kPage, {}};
  if (IsBookkeeping(fileName)) return {};
  if (IsArchiveName(fileName)) return Remark("an archive inside an archive is not opened");
  // The same image types as a folder's listing names (.ico, .heic, ...).
  if (LooksLikeImageName(fileName)) return Remark("not a page: an image of a type Vellora does not read");
  return Remark("not a page: not an image");
}
