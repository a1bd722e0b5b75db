#include "batch/output_journal.h"

#include <cerrno>
#include <sstream>
#include <vector>

#include <boost/algorithm/string/split.hpp>

#include "batch/folder_paths.h"
#include "disk/disk_tools.h"

namespace {

constexpr const char kHeader[] = "vellora-journal 1";

std::string Check(const std::string& fields) { return DigestOf(fields).sha256; }

// The fields of a line whose check holds, unescaped after the first.
std::optional<std::vector<std::string>> CheckedFields(const std::string& line) {
  const std::size_t tab = line.rfind('\t');
  if (tab == std::string::npos || line.substr(tab + 1) != Check(line.substr(0, tab))) {
    return std::nullopt;
  }
  std::vector<std::string> fields;
  boost::algorithm::split(fields, line.substr(0, tab), [](char c) { return c == '\t'; });
  for (std::size_t i = 1; i < fields.size(); ++i) {
    std::optional<std::string> value = UnescapeRecordField(fields[i]);
    if (!value) return std::nullopt;
    fields[i] = std::move(*value);
  }
  return fields;
}

bool ApplyChange(const std::vector<std::string>& fields, OutputRecord& record) {
  if (fields[0] == "books" && fields.size() == 3) {
    OutputRecord books;
    if (OutputRecord::Parse(fields[2], books)) return false;
    for (const RecordedBook& book : books.Books()) {
      if (book.name != fields[1]) return false;
    }
    record.RemoveBook(fields[1]);
    for (const RecordedBook& book : books.Books()) record.AddBook(book);
    return true;
  }
  if (fields[0] == "staging" && fields.size() == 3 && (fields[2] == "+" || fields[2] == "-") &&
      fields[1].rfind(".vellora-staging-", 0) == 0 && fields[1].find('/') == std::string::npos) {
    record.RemoveStaging(fields[1]);
    if (fields[2] == "+") record.AddStaging(fields[1]);
    return true;
  }
  return false;
}

}  // namespace

int OutputJournal::Begin(Disk& disk, const std::string& outputRoot,
                         const std::string& recordText) {
  End();
  const std::string path = JoinPath(outputRoot, kFileName);
  std::unique_ptr<WritableFile> file;
  if (const int error = disk.Create(path, file)) return error;
  m_file = std::move(file);
  int error = Append(std::string(kHeader) + '\t' + Check(recordText));
  // Its name on the disk, before any change relies on it.
  if (!error) error = disk.SyncFolder(outputRoot);
  if (error) {
    End();
    disk.RemoveFile(path);  // made just now, and holding no change
  }
  return error;
}

int OutputJournal::NoteBooks(const OutputRecord& record, const std::string& name) {
  OutputRecord books;
  for (const RecordedBook* book : record.FindByName(name)) books.AddBook(*book);
  return Append("books\t" + EscapeRecordField(name) + '\t' + EscapeRecordField(books.Text()));
}

int OutputJournal::NoteStaging(const std::string& folderName, bool recorded) {
  return Append("staging\t" + EscapeRecordField(folderName) + '\t' + (recorded ? "+" : "-"));
}

void OutputJournal::End() {
  if (m_file) m_file->Close();
  m_file.reset();
}

int OutputJournal::Append(const std::string& fields) {
  if (!m_file) return EBADF;
  const std::string line = fields + '\t' + Check(fields) + '\n';
  int error = m_file->Write(line.data(), line.size());
  if (!error) error = m_file->Sync();
  // What follows a failed write may follow a torn line: no more lines.
  if (error) End();
  return error;
}

bool OutputJournal::Apply(const std::string& text, const std::string& recordText,
                          OutputRecord& record, int* damaged) {
  if (damaged) *damaged = 0;
  std::vector<std::string> lines;
  boost::algorithm::split(lines, text, [](char c) { return c == '\n'; });
  // The text after the last line end is a line cut short.
  lines.pop_back();
  if (lines.empty()) return false;
  const auto header = CheckedFields(lines[0]);
  if (!header || header->size() != 2 || (*header)[0] != kHeader ||
      (*header)[1] != Check(recordText)) {
    return false;
  }
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const auto fields = CheckedFields(lines[i]);
    if ((!fields || !ApplyChange(*fields, record)) && damaged && i + 1 < lines.size()) ++*damaged;
  }
  return true;
}
