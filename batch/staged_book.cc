#include "batch/staged_book.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include <boost/filesystem/operations.hpp>

#include "batch/folder_paths.h"
#include "book/cbz_book.h"
#include "book/epub_book.h"

namespace fs = boost::filesystem;

namespace {

std::string SystemReason() { return std::strerror(errno); }

}  // namespace

BookFormat BookFormatOf(const std::string& setting) {
  if (setting == "cbz") return BookFormat::kCbz;
  if (setting == "epub") return BookFormat::kEpub;
  if (setting == "kepub") return BookFormat::kKepub;
  return BookFormat::kFolder;
}

std::string BookOutputName(const std::string& name, BookFormat format) {
  switch (format) {
    case BookFormat::kFolder:
      return name;
    case BookFormat::kCbz:
      return name + ".cbz";
    case BookFormat::kEpub:
      return name + ".epub";
    case BookFormat::kKepub:
      return name + ".kepub.epub";
  }
  return name;
}

std::optional<std::string> StagedBook::Create(const std::string& stagingFolder, int number,
                                              std::string outputName, std::string title,
                                              BookFormat format, StagedBook& book) {
  book = StagedBook();
  book.m_stagingFolder = stagingFolder;
  book.m_pagesFolder = JoinPath(stagingFolder, std::to_string(number));
  book.m_outputName = std::move(outputName);
  book.m_title = std::move(title);
  book.m_format = format;
  boost::system::error_code error;
  if (!fs::create_directory(book.m_pagesFolder, error) || error) {
    return "can not create " + book.m_pagesFolder + ": " +
           (error ? error.message() : std::string("it exists already"));
  }
  return std::nullopt;
}

std::optional<std::string> StagedBook::Publish(const std::string& outputRoot,
                                               const std::vector<BookPage>& pages,
                                               const BookInfo& info) const {
  const std::string target = JoinPath(outputRoot, m_outputName);
  if (m_format != BookFormat::kFolder) {
    // Written inside the staging area, so a failure leaves nothing in the
    // root; a rename over a book file replaces it in one step.
    const std::string staged = m_pagesFolder + ".book";
    try {
      if (m_format == BookFormat::kCbz) {
        WriteCbzBook(staged, info, pages);
      } else {
        WriteEpubBook(staged, info, pages);
      }
    } catch (const std::exception& error) {
      return std::string(error.what());
    }
    if (std::rename(staged.c_str(), target.c_str()) != 0) {
      const std::string reason = SystemReason();
      std::remove(staged.c_str());
      return "can not put " + target + " in place: " + reason;
    }
    return std::nullopt;
  }

  // A folder cannot be renamed over a folder with contents: the old book
  // first steps aside into the staging area, and is removed only once the
  // new one is in place.
  boost::system::error_code error;
  const bool replacing = fs::exists(fs::symlink_status(target, error));
  const std::string old = m_pagesFolder + ".old";
  if (replacing && std::rename(target.c_str(), old.c_str()) != 0) {
    return "can not move the earlier " + target + " aside: " + SystemReason();
  }
  if (std::rename(m_pagesFolder.c_str(), target.c_str()) != 0) {
    const std::string reason = SystemReason();
    if (replacing) std::rename(old.c_str(), target.c_str());
    return "can not put " + target + " in place: " + reason;
  }
  if (replacing) fs::remove_all(old, error);
  return std::nullopt;
}
