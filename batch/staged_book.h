#ifndef VELLORA_BATCH_STAGED_BOOK_H
#define VELLORA_BATCH_STAGED_BOOK_H

#include <optional>
#include <string>
#include <vector>

#include "book/book_info.h"
#include "book/book_page.h"

// What the run makes of each book: a folder of pages, or one book file.
enum class BookFormat { kFolder, kCbz, kEpub, kKepub };

// The `format` setting's value ("folder", "cbz", "epub", "kepub").
BookFormat BookFormatOf(const std::string& setting);

// The name a book of that format takes in the output root: "Vol 1",
// "Vol 1.cbz", "Vol 1.epub", "Vol 1.kepub.epub".
std::string BookOutputName(const std::string& name, BookFormat format);

// A book being built, then published. Its pages, their crushing pass and its
// bookkeeping files are made in a folder of the run's staging area inside
// the output root; nothing of it is visible under its final name until
// Publish puts it there in one step:
// - a folder book is renamed into place;
// - a book file is written from the staged pages beside its final name and
//   renamed into place.
// A book that is never published leaves nothing behind once Discard (or the
// removal of the staging area) has run.
class StagedBook {
 public:
  // Creates the book's folder `<stagingFolder>/<number>`. `outputName` is
  // its final name in the output root (BookOutputName), `title` its name
  // without the format's extension (what the bookkeeping files and the book
  // file's title say).
  static std::optional<std::string> Create(const std::string& stagingFolder, int number,
                                           std::string outputName, std::string title,
                                           BookFormat format, StagedBook& book);

  const std::string& PagesFolder() const { return m_pagesFolder; }
  const std::string& OutputName() const { return m_outputName; }
  const std::string& Title() const { return m_title; }
  BookFormat Format() const { return m_format; }

  // Puts the book in place as `<outputRoot>/<OutputName()>`. Whatever holds
  // that name must be Vellora's own earlier book (the caller has made sure):
  // it is replaced whole, never mixed with the new pages. `pages` are the
  // staged pages in reading order (book files only). Gives the reason when
  // the book could not be put in place; the old book then stays as it was.
  std::optional<std::string> Publish(const std::string& outputRoot,
                                     const std::vector<BookPage>& pages,
                                     const BookInfo& info) const;

 private:
  std::string m_stagingFolder;
  std::string m_pagesFolder;
  std::string m_outputName;
  std::string m_title;
  BookFormat m_format = BookFormat::kFolder;
};

#endif
