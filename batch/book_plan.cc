#include "batch/book_plan.h"

#include <utility>

#include <boost/format.hpp>

#include "batch/book_name_length.h"
#include "source/comic_info_reader.h"

namespace {

std::string ListedNames(const std::vector<std::string>& names) {
  constexpr std::size_t kShown = 5;
  std::string text;
  for (std::size_t i = 0; i < names.size() && i < kShown; ++i) text += (i ? ", " : "") + names[i];
  if (names.size() > kShown) text += (boost::format(" and %1% more") % (names.size() - kShown)).str();
  return text;
}

PageSource OpenSource(const BookPlanRequest& request) {
  const ConversionSettings& settings = *request.settings;
  const PdfScreen screen{settings.deviceWidth, settings.deviceHeight};
  if (request.bookFile && request.listing && request.listing->StillAsListed()) {
    return request.listing->ForScreen(screen, request.disk);
  }
  return request.bookFile
             ? PageSource::ForBookFile(request.path, screen, request.disk)
             : PageSource::ForFolder(request.path, settings.allImageTypes, request.disk);
}

std::vector<RunProblem> SourceProblems(const PageSource& source, const std::string& path) {
  if (source.Error()) {
    return {{RunProblem::Kind::BookSkipped, path, "it can not be read: " + *source.Error()}};
  }
  std::vector<RunProblem> problems;
  const std::vector<std::string>& notPages = source.NotPages();
  if (!notPages.empty()) {
    problems.push_back({RunProblem::Kind::NotPages, path,
                        (boost::format("%1% %2%: %3%") % notPages.size() %
                         (notPages.size() == 1 ? "file" : "files") % ListedNames(notPages))
                            .str()});
  }
  for (const std::string& remark : source.Remarks()) {
    problems.push_back({RunProblem::Kind::NotPages, path, remark});
  }
  // A webtoon's page that could not be read is left out of its strip: a
  // page failed, the rest of the book converted.
  for (const UnreadPage& page : source.PagesLeftOut()) {
    problems.push_back({RunProblem::Kind::PageFailed, page.name, page.reason});
  }
  return problems;
}

void ReadInfo(const BookPlanRequest& request, BookPlan& plan) {
  if (const std::optional<ComicInfoFile> file = plan.source.ReadComicInfo()) {
    BookInfo said;
    std::optional<std::string> unread = file->error;
    if (!unread) unread = ReadComicInfoXml(file->bytes, said);
    if (unread) {
      plan.comicInfoError = *unread;
    } else {
      plan.comicInfo = said;
      plan.info = std::move(said);
    }
  }
  // Never the "_2" of its name; a ComicInfo Title replaces it.
  if (plan.info.title.empty()) plan.info.title = request.baseName;
  // The setting is on or off, with no "left to right" of its own: off, the
  // source may still say the book reads right to left.
  plan.info.rightToLeft = request.settings->rightToLeft || plan.info.manga == "YesAndRightToLeft";
  plan.info.blackAndWhite = !request.settings->keepColorPictures;
  plan.info.screenWidth = request.settings->deviceWidth;
  plan.info.screenHeight = request.settings->deviceHeight;
  plan.info.kindleBookType = request.settings->kindleBookType;
  plan.settings.rightToLeft = plan.info.rightToLeft;
}

}  // namespace

std::optional<BookPlan> PlanBook(const BookPlanRequest& request,
                                 const std::function<bool()>& stopped) {
  BookPlan plan(OpenSource(request));
  plan.listed = plan.source.PageCount();
  plan.settings = *request.settings;
  plan.name = FitBookBase(request.baseName, request.format);
  if (request.settings->webtoon && !plan.source.Error()) {
    std::optional<PageSource> strip = plan.source.AsWebtoon(*request.settings, stopped);
    if (!strip) return std::nullopt;
    plan.source = std::move(*strip);
  }
  plan.problems = SourceProblems(plan.source, request.path);
  if (!plan.source.Error()) ReadInfo(request, plan);
  return plan;
}
