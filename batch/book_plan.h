#ifndef VELLORA_BATCH_BOOK_PLAN_H
#define VELLORA_BATCH_BOOK_PLAN_H

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "batch/run_observer.h"
#include "book/book_info.h"
#include "settings/conversion_settings.h"
#include "settings/book_formats.h"
#include "source/page_source.h"

// What a book will be, decided in one place for the run that converts it
// and for the preview that shows its first page: which pages (its own, or
// its webtoon strip's), what it says about itself, the settings its pages
// are converted with, and the name it starts from. Nothing is converted or
// written here.

struct BookPlanRequest {
  std::string path;        // the book's folder, or its book file
  bool bookFile = false;   // an archive or a PDF (IsBookFileName)
  std::string baseName;    // the book's own name: its folder's, or its file's without the extension
  BookFormat format = BookFormat::kFolder;
  const ConversionSettings* settings = nullptr;  // the run's
  Disk* disk = nullptr;    // what the book is read through; null: the real file system
  // The book file as the scan listed it, if it was: while the file is
  // unchanged since, that listing (with its ComicInfo.xml) serves, and the
  // file is read once more, for its pages.
  const PageSource* listing = nullptr;
};

struct BookPlan {
  explicit BookPlan(PageSource pages) : source(std::move(pages)) {}

  PageSource source;   // the pages to convert, in reading order
  int listed = 0;      // the pages the book listed, before a webtoon strip was cut
  // What the book's ComicInfo.xml says as it stands; none when it has none
  // or it can not be read (`comicInfoError` then says why, "" when none).
  std::optional<BookInfo> comicInfo;
  std::string comicInfoError;
  // The book as its writer describes it: the ComicInfo's, titled after the
  // book when that gives no title, with the direction and colour the
  // settings and the book give.
  BookInfo info;
  // The run's settings, with the book's direction: a manga by its ComicInfo
  // reads right to left, so its spreads' halves come right first too.
  ConversionSettings settings;
  // baseName, cut to fit a file name of the format (book_name_length.h).
  std::string name;
  // What the source says of itself, in this order: a book that can not be
  // read (and then nothing else), files that are no pages, the archive's
  // remarks, and a webtoon's pages that its strip was joined without.
  std::vector<RunProblem> problems;
};

// Opens the book as a run does: lists its pages, in webtoon mode reads them
// all and cuts the strip, and reads its ComicInfo.xml. Nothing when
// `stopped` said so while the strip was cut. A book that can not be read
// comes back with source.Error(), its one problem and nothing read.
std::optional<BookPlan> PlanBook(const BookPlanRequest& request,
                                 const std::function<bool()>& stopped = [] { return false; });

#endif
