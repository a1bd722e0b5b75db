#include "batch/output_record.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <sstream>

#include <boost/algorithm/string/split.hpp>

#include "batch/folder_paths.h"
#include "batch/output_journal.h"
#include "disk/disk_tools.h"

namespace {

constexpr const char kHeader1[] = "vellora-output 1";
constexpr const char kHeader2[] = "vellora-output 2";
constexpr const char kHeader3[] = "vellora-output 3";
constexpr const char kEnd[] = "end";
// A record lists names and digests; anything near this size is not one.
constexpr std::uint64_t kRecordLimit = 256u << 20;

std::string Escape(const std::string& field) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string text;
  for (const char c : field) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f || c == '%') {
      text += '%';
      text += kHex[byte >> 4];
      text += kHex[byte & 15];
    } else {
      text += c;
    }
  }
  return text;
}

std::optional<std::string> Unescape(const std::string& field) {
  std::string text;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '%') {
      text += field[i];
      continue;
    }
    if (i + 2 >= field.size()) return std::nullopt;
    const std::string hex = field.substr(i + 1, 2);
    if (!std::isxdigit(static_cast<unsigned char>(hex[0])) ||
        !std::isxdigit(static_cast<unsigned char>(hex[1]))) {
      return std::nullopt;
    }
    text += static_cast<char>(std::stoi(hex, nullptr, 16));
    i += 2;
  }
  return text;
}

// Names in the record are names in the output root (or in a book folder),
// never paths: a record edited by hand must not make a run remove or
// replace anything elsewhere.
bool IsPlainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

std::optional<unsigned long long> Number(const std::string& text) {
  if (text.empty() || text.size() > 20 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  return std::stoull(text);
}

bool IsDigest(const std::string& text) {
  return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

// A book line of the record's version; none when it can not be read.
std::optional<RecordedBook> BookLine(int version, const std::vector<std::string>& values) {
  if (values.empty() || !IsPlainName(values[0])) return std::nullopt;
  RecordedBook book;
  book.name = values[0];
  book.source.realPath = values.size() > 1 ? values[1] : std::string();
  if (version == 1 && values.size() == 3) {
    book.sourcePath = values[2];
    return book;
  }
  if (version == 2 && values.size() == 5) {
    const auto device = Number(values[2]);
    const auto inode = Number(values[3]);
    if (!device || !inode) return std::nullopt;
    book.source.device = static_cast<dev_t>(*device);
    book.source.inode = static_cast<ino_t>(*inode);
    book.sourcePath = values[4];
    return book;
  }
  if (version == 3 && values.size() == 11) {
    const auto device = Number(values[2]);
    const auto inode = Number(values[3]);
    const auto itemDevice = Number(values[7]);
    const auto itemInode = Number(values[8]);
    if (!device || !inode || !itemDevice || !itemInode) return std::nullopt;
    book.source.device = static_cast<dev_t>(*device);
    book.source.inode = static_cast<ino_t>(*inode);
    book.source.fileSystem = values[4];
    book.source.birth = values[5];
    book.sourcePath = values[6];
    book.item = {static_cast<dev_t>(*itemDevice), static_cast<ino_t>(*itemInode), values[9],
                 values[10]};
    return book;
  }
  return std::nullopt;
}

}  // namespace

std::string EscapeRecordField(const std::string& field) { return Escape(field); }

std::optional<std::string> UnescapeRecordField(const std::string& field) {
  return Unescape(field);
}

std::optional<std::string> OutputRecord::Parse(const std::string& text, OutputRecord& record) {
  record = OutputRecord();
  std::istringstream in(text);
  std::string line;
  if (!std::getline(in, line) || (line != kHeader1 && line != kHeader2 && line != kHeader3)) {
    return std::string("it is not a record Vellora can read");
  }
  const int version = line == kHeader1 ? 1 : line == kHeader2 ? 2 : 3;
  const std::string bad = "a line can not be read";
  // A record of this version is whole only with its end line; lines after
  // it (added by hand) are read like any other.
  bool ended = version < 3;
  while (std::getline(in, line)) {
    std::vector<std::string> fields;
    boost::algorithm::split(fields, line, [](char c) { return c == '\t'; });
    std::vector<std::string> values;
    for (std::size_t i = 1; i < fields.size(); ++i) {
      std::optional<std::string> value = Unescape(fields[i]);
      if (!value) return bad;
      values.push_back(std::move(*value));
    }
    if (fields[0] == kEnd && version == 3 && values.empty()) {
      ended = true;
    } else if (fields[0] == "book") {
      std::optional<RecordedBook> book = BookLine(version, values);
      if (!book) return bad;
      record.m_books.push_back(std::move(*book));
    } else if (fields[0] == "file" && version > 1 && values.size() == 3 &&
               !record.m_books.empty() && (values[0].empty() || IsPlainName(values[0])) &&
               Number(values[1]) && IsDigest(values[2])) {
      record.m_books.back().content.push_back({values[0], {*Number(values[1]), values[2]}});
    } else if (fields[0] == "staging" && values.size() == 1 && IsPlainName(values[0]) &&
               values[0].rfind(".vellora-staging-", 0) == 0) {
      record.m_staging.push_back(values[0]);
    } else {
      return bad;
    }
  }
  if (!ended) {
    record = OutputRecord();
    return std::string("it is cut short (a crash, or a disk that failed?)");
  }
  return std::nullopt;
}

std::string OutputRecord::Text() const {
  std::ostringstream text;
  text << kHeader3 << '\n';
  for (const RecordedBook& book : m_books) {
    text << "book\t" << Escape(book.name) << '\t' << Escape(book.source.realPath) << '\t'
         << book.source.device << '\t' << book.source.inode << '\t'
         << Escape(book.source.fileSystem) << '\t' << Escape(book.source.birth) << '\t'
         << Escape(book.sourcePath) << '\t' << book.item.device << '\t' << book.item.inode
         << '\t' << Escape(book.item.fileSystem) << '\t' << Escape(book.item.birth) << '\n';
    for (const BookFileRecord& file : book.content) {
      text << "file\t" << Escape(file.name) << '\t' << file.digest.size << '\t'
           << file.digest.sha256 << '\n';
    }
  }
  for (const std::string& staging : m_staging) text << "staging\t" << Escape(staging) << '\n';
  text << kEnd << '\n';
  return text.str();
}

std::optional<std::string> OutputRecord::Load(Disk& disk, const std::string& outputRoot,
                                              OutputRecord& record, std::string* recovered) {
  record = OutputRecord();
  if (recovered) recovered->clear();
  const std::string path = JoinPath(outputRoot, kFileName);
  const std::string backupPath = JoinPath(outputRoot, kBackupName);
  const std::string journalPath = JoinPath(outputRoot, OutputJournal::kFileName);
  std::string recordText;
  auto read = [&](const std::string& file, OutputRecord& into) -> std::optional<std::string> {
    const int error = ReadWholeFile(disk, file, recordText, kRecordLimit);
    if (error) return std::string(std::strerror(error));
    return Parse(recordText, into);
  };
  DiskEntry main;
  DiskEntry backup;
  DiskEntry journal;
  for (const auto& [file, entry] : {std::make_pair(&path, &main), std::make_pair(&backupPath, &backup),
                                     std::make_pair(&journalPath, &journal)}) {
    if (const int error = disk.Stat(*file, *entry)) return *file + ": " + std::strerror(error);
  }
  auto withJournal = [&]() -> std::optional<std::string> {
    if (journal.kind == DiskEntry::Kind::kMissing) return std::nullopt;
    std::string text;
    if (const int error = ReadWholeFile(disk, journalPath, text, kRecordLimit)) {
      record = OutputRecord();
      return journalPath + ": " + std::strerror(error) +
             ". Vellora can not tell its own books there from other files: move the folder's "
             "contents elsewhere, or choose another output folder";
    }
    int damaged = 0;
    if (OutputJournal::Apply(text, recordText, record, &damaged) && damaged && recovered) {
      *recovered += (recovered->empty() ? "" : "; ") + std::string(OutputJournal::kFileName) +
                    ": " + std::to_string(damaged) +
                    " damaged line(s) skipped (a disk that failed?)";
    }
    return std::nullopt;
  };
  if (main.kind == DiskEntry::Kind::kMissing && backup.kind == DiskEntry::Kind::kMissing) {
    return withJournal();
  }
  std::optional<std::string> problem = main.kind == DiskEntry::Kind::kMissing
                                           ? std::optional<std::string>("it is missing")
                                           : read(path, record);
  if (!problem) return withJournal();
  // A crash between the record and its backup leaves one of them whole.
  if (backup.kind != DiskEntry::Kind::kMissing && !read(backupPath, record)) {
    if (recovered) *recovered = *problem + "; taken from its backup";
    return withJournal();
  }
  record = OutputRecord();
  return path + ": " + *problem +
         ". Vellora can not tell its own books there from other files: move the folder's "
         "contents elsewhere, or choose another output folder";
}

std::optional<std::string> OutputRecord::Save(Disk& disk, const std::string& outputRoot,
                                              int* error) const {
  const std::string text = Text();
  for (const char* name : {kFileName, kBackupName}) {
    const std::string path = JoinPath(outputRoot, name);
    if (const int failure = ReplaceFile(disk, path, text)) {
      if (error) *error = failure;
      return path + ": " + std::strerror(failure);
    }
  }
  return std::nullopt;
}

std::vector<const RecordedBook*> OutputRecord::FindByName(const std::string& name) const {
  std::vector<const RecordedBook*> found;
  for (const RecordedBook& book : m_books) {
    if (book.name == name) found.push_back(&book);
  }
  return found;
}

void OutputRecord::AddBook(RecordedBook book) {
  for (RecordedBook& held : m_books) {
    if (held.name == book.name && held.content == book.content) {
      held = std::move(book);  // the same book, perhaps of a source that moved
      return;
    }
  }
  m_books.push_back(std::move(book));
}

void OutputRecord::KeepOnly(const std::string& name, const BookContent& content) {
  m_books.erase(std::remove_if(m_books.begin(), m_books.end(),
                               [&](const RecordedBook& book) {
                                 return book.name == name && book.content != content;
                               }),
                m_books.end());
}

void OutputRecord::RemoveBook(const std::string& name) {
  m_books.erase(std::remove_if(m_books.begin(), m_books.end(),
                               [&name](const RecordedBook& book) { return book.name == name; }),
                m_books.end());
}

void OutputRecord::AddStaging(const std::string& folderName) { m_staging.push_back(folderName); }

void OutputRecord::RemoveStaging(const std::string& folderName) {
  m_staging.erase(std::remove(m_staging.begin(), m_staging.end(), folderName), m_staging.end());
}
