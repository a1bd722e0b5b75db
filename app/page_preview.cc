#include "app/page_preview.h"

#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include <boost/format.hpp>

#include "app/page_image.h"
#include "batch/book_plan.h"
#include "batch/folder_paths.h"
#include "batch/scan_folder_tree.h"
#include "engine/convert_image.h"
#include "engine/page_reader.h"
#include "engine/png_writer.h"
#include "settings/device_profiles.h"
#include "source/page_source.h"

namespace {

QImage Fitted(const QImage& image, const QSize& box) {
  if (image.isNull() || box.isEmpty()) return image;
  if (image.width() <= box.width() && image.height() <= box.height()) return image;
  return image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

// 245771 as "245,771".
std::string GroupedDigits(std::size_t value) {
  std::string digits = std::to_string(value);
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) {
    digits.insert(static_cast<std::size_t>(at), ",");
  }
  return digits;
}

std::string SizeText(const QSize& size) {
  return (boost::format("%1% \u00d7 %2% px") % size.width() % size.height()).str();
}

// The source names an archive's page "<archive> (<entry>)"; the preview
// wants the entry, whose extension also tells the decoder what it holds.
std::string PageName(const std::string& sourceName, const std::string& bookPath) {
  const std::string prefix = bookPath + " (";
  if (sourceName.size() > prefix.size() && sourceName.compare(0, prefix.size(), prefix) == 0 &&
      sourceName.back() == ')') {
    return sourceName.substr(prefix.size(), sourceName.size() - prefix.size() - 1);
  }
  return sourceName;
}

PreviewPicture Picture(const VImage& page, const QSize& box, std::size_t bytes) {
  PreviewPicture picture;
  picture.full = PageToQImage(page);
  picture.fitted = Fitted(picture.full, box);
  picture.size = QSize(static_cast<int>(page.width()), static_cast<int>(page.height()));
  picture.bytes = bytes;
  return picture;
}

// The book as a run plans it, named as the run names it.
BookPlanRequest PlanRequest(const PreviewRequest& request) {
  BookPlanRequest plan;
  plan.path = request.bookPath;
  plan.bookFile = request.isBookFile;
  const std::string leaf = FolderLeafName(request.bookPath);
  plan.baseName = request.isBookFile ? ArchiveBookName(leaf) : leaf;
  plan.format = EffectiveFormat(request.settings);
  plan.settings = &request.settings;
  return plan;
}

// The page a run converts first in webtoon mode: the first page cut from the
// book's strip, which is every page joined.
PageBytes FirstStripPage(const BookPlan& plan, const std::string& bookPath, PagePreview& preview) {
  const PageSource& strip = plan.source;
  if (strip.Error()) throw std::runtime_error(*strip.Error());
  preview.stripPages = strip.PageCount();
  for (const UnreadPage& page : strip.PagesLeftOut()) {
    // Named within the book, as the page of the pictures is.
    std::string name = PageName(page.name, bookPath);
    if (name.compare(0, bookPath.size() + 1, bookPath + "/") == 0) name.erase(0, bookPath.size() + 1);
    preview.leftOut.push_back(name + ": " + page.reason);
  }
  std::optional<PageBytes> first;
  strip.Feed([&first](SourcePage page) {
    first = PageBytes{page.entry, std::move(page.bytes), std::move(page.image)};
    return false;
  });
  if (!first) throw std::runtime_error("the book has no pages");
  return std::move(*first);
}

// What the conversion makes of the page, each output as the run writes it.
void AddOutputs(const ConversionSettings& settings, DecodedPage decoded, const QSize& box,
                PagePreview& preview) {
  const std::vector<VImage> outputs = ConvertPageImage(
      settings, BuildPalette(settings.targetPixels), std::move(decoded.image), preview.pageName);
  if (outputs.empty()) {
    throw std::runtime_error(preview.pageName + ": the conversion gave no page");
  }
  PngPageFormat format;
  format.bitDepth = settings.pngBitDepth;
  format.levels = settings.targetPixels;
  for (const VImage& output : outputs) {
    preview.outputs.push_back(Picture(output, box, EncodePngPage(output, format).size()));
  }
}

}  // namespace

PagePreview MakePagePreview(const PreviewRequest& request, const std::function<bool()>& superseded) {
  PagePreview preview;
  try {
    const std::optional<BookPlan> plan = PlanBook(PlanRequest(request), superseded);
    if (!plan) throw std::runtime_error(kSupersededPreview);
    preview.info = plan->comicInfo;
    preview.infoError = plan->comicInfoError;
    const ConversionSettings& settings = plan->settings;
    preview.rightToLeft = settings.rightToLeft;
    preview.webtoon = settings.webtoon;

    const PdfScreen screen{settings.deviceWidth, settings.deviceHeight};
    PageBytes page = ReadFirstPage(request.bookPath, request.isBookFile, settings.allImageTypes, screen);
    preview.pageName = PageName(page.name, request.bookPath);
    const std::size_t pageBytes = page.bytes.size();
    DecodedPage decoded =
        DecodePageBytes(preview.pageName, page.bytes.data(), page.bytes.size());
    preview.warnings = std::move(decoded.warnings);
    preview.before = Picture(decoded.image, request.pictureSize, pageBytes);
    if (settings.webtoon) {
      PageBytes cut = FirstStripPage(*plan, request.bookPath, preview);
      decoded = cut.image.is_empty() ? DecodePageBytes(cut.name, cut.bytes.data(), cut.bytes.size())
                                     : DecodedPage{std::move(cut.image), {}};
    }
    AddOutputs(settings, std::move(decoded), request.pictureSize, preview);
  } catch (const std::exception& error) {
    PagePreview failed;
    failed.pageName = preview.pageName;
    failed.info = std::move(preview.info);
    failed.infoError = std::move(preview.infoError);
    failed.error = error.what();
    preview = std::move(failed);
  }
  return preview;
}

std::string BeforeCaption(const PagePreview& preview) {
  // The name alone: the window's title names the book, and a whole path
  // would not fit under the picture.
  const std::string::size_type slash = preview.pageName.find_last_of('/');
  const std::string name =
      slash == std::string::npos ? preview.pageName : preview.pageName.substr(slash + 1);
  return name + ": " + SizeText(preview.before.size) + ", " +
         GroupedDigits(preview.before.bytes) + " bytes";
}

std::string AfterCaption(const PagePreview& preview, std::size_t index) {
  if (index >= preview.outputs.size()) return "";
  const PreviewPicture& picture = preview.outputs[index];
  std::string text =
      SizeText(picture.size) + ", " + GroupedDigits(picture.bytes) + " bytes as PNG";
  if (preview.webtoon) {
    text += (boost::format("; the strip's page 1 of %1%") % preview.stripPages).str();
  }
  const std::size_t count = preview.outputs.size();
  if (count > 1) {
    // convert_image.h: the halves in reading order, then (for "both") the
    // whole spread turned.
    std::string part = "the whole spread";
    if (index < 2) part = (index == 0) != preview.rightToLeft ? "the left half" : "the right half";
    text += (boost::format("; page %1% of %2%, %3%") % (index + 1) % count % part).str();
  }
  return text;
}

std::string InfoText(const PagePreview& preview) {
  if (!preview.infoError.empty()) return "ComicInfo.xml can not be read: " + preview.infoError;
  if (!preview.info) return "No ComicInfo.xml: the book is named after its folder or file.";
  const BookInfo& info = *preview.info;
  std::vector<std::string> parts;
  if (!info.title.empty()) parts.push_back("Title: " + info.title);
  if (!info.series.empty()) {
    parts.push_back("series: " + info.series + (info.number.empty() ? "" : " #" + info.number));
  }
  if (!info.manga.empty()) {
    parts.push_back(info.manga == "YesAndRightToLeft" ? "reads right to left"
                                                      : "reads left to right");
  }
  if (parts.empty()) return "ComicInfo.xml: no title, series or direction";
  std::string text = "ComicInfo.xml: ";
  for (std::size_t i = 0; i < parts.size(); ++i) text += (i ? "; " : "") + parts[i];
  return text;
}
