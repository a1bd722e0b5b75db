#include "batch/output_record.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include <boost/algorithm/string/split.hpp>

#include "batch/folder_paths.h"
#include "engine/output_file.h"

namespace {

constexpr const char kHeader[] = "vellora-output 1";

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

std::string SystemReason(int error) { return std::strerror(error); }

// Names in the record are names in the output root, never paths: a record
// edited by hand must not make a run remove or replace anything elsewhere.
bool IsPlainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

}  // namespace

std::optional<std::string> OutputRecord::Load(const std::string& outputRoot,
                                              OutputRecord& record) {
  record = OutputRecord();
  const std::string path = JoinPath(outputRoot, kFileName);
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
    return path + ": " + SystemReason(errno);
  }
  std::string line;
  if (!std::getline(in, line) || line != kHeader) {
    return path + ": it is not a record Vellora can read";
  }
  while (std::getline(in, line)) {
    std::vector<std::string> fields;
    boost::algorithm::split(fields, line, [](char c) { return c == '\t'; });
    std::vector<std::string> values;
    for (std::size_t i = 1; i < fields.size(); ++i) {
      std::optional<std::string> value = Unescape(fields[i]);
      if (!value) return path + ": a line can not be read";
      values.push_back(std::move(*value));
    }
    if (fields[0] == "book" && values.size() == 3 && IsPlainName(values[0])) {
      record.m_books.push_back({values[0], values[1], values[2]});
    } else if (fields[0] == "staging" && values.size() == 1 && IsPlainName(values[0]) &&
               values[0].rfind(".vellora-staging-", 0) == 0) {
      record.m_staging.push_back(values[0]);
    } else {
      return path + ": a line can not be read";
    }
  }
  if (in.bad()) return path + ": " + SystemReason(errno);
  return std::nullopt;
}

std::optional<std::string> OutputRecord::Save(const std::string& outputRoot) const {
  std::ostringstream text;
  text << kHeader << '\n';
  for (const RecordedBook& book : m_books) {
    text << "book\t" << Escape(book.name) << '\t' << Escape(book.sourceRoot) << '\t'
         << Escape(book.sourcePath) << '\n';
  }
  for (const std::string& staging : m_staging) text << "staging\t" << Escape(staging) << '\n';
  try {
    WriteWholeFile(JoinPath(outputRoot, kFileName), text.str());
  } catch (const std::exception& error) {
    return error.what();
  }
  return std::nullopt;
}

const RecordedBook* OutputRecord::FindByName(const std::string& name) const {
  for (const RecordedBook& book : m_books) {
    if (book.name == name) return &book;
  }
  return nullptr;
}

const RecordedBook* OutputRecord::FindBySource(const std::string& sourceRoot,
                                               const std::string& sourcePath) const {
  for (const RecordedBook& book : m_books) {
    if (book.sourceRoot == sourceRoot && book.sourcePath == sourcePath) return &book;
  }
  return nullptr;
}

void OutputRecord::PutBook(RecordedBook book) {
  RemoveBook(book.name);
  m_books.push_back(std::move(book));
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

std::optional<std::string> OutputRootLock::Acquire(const std::string& outputRoot,
                                                   OutputRootLock& lock) {
  const std::string path = JoinPath(outputRoot, ".vellora-output.lock");
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return "can not lock " + outputRoot + ": " + SystemReason(errno);
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK) {
      return "another Vellora run is writing into " + outputRoot + "; wait until it has ended";
    }
    return "can not lock " + outputRoot + ": " + SystemReason(error);
  }
  lock = OutputRootLock();
  lock.m_fd = fd;
  return std::nullopt;
}

OutputRootLock::OutputRootLock(OutputRootLock&& other) noexcept : m_fd(other.m_fd) {
  other.m_fd = -1;
}

OutputRootLock& OutputRootLock::operator=(OutputRootLock&& other) noexcept {
  if (this != &other) {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = other.m_fd;
    other.m_fd = -1;
  }
  return *this;
}

OutputRootLock::~OutputRootLock() {
  if (m_fd >= 0) ::close(m_fd);
}
