#include "app/page_preview.h"

#include <exception>
#include <stdexcept>

#include <boost/format.hpp>

#include "app/page_image.h"
#include "engine/convert_image.h"
#include "engine/page_reader.h"
#include "engine/png_writer.h"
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

}  // namespace

PagePreview MakePagePreview(const PreviewRequest& request) {
  PagePreview preview;
  try {
    const ConversionSettings& settings = request.settings;
    PageBytes page = ReadFirstPage(request.bookPath, request.isArchive, settings.allImageTypes);
    preview.pageName = PageName(page.name, request.bookPath);
    preview.beforeBytes = page.bytes.size();
    DecodedPage decoded =
        DecodePageBytes(preview.pageName, page.bytes.data(), page.bytes.size());
    preview.warnings = std::move(decoded.warnings);
    preview.beforeSize = QSize(static_cast<int>(decoded.image.width()),
                               static_cast<int>(decoded.image.height()));
    preview.before = Fitted(PageToQImage(decoded.image), request.pictureSize);

    const std::vector<VImage> outputs = ConvertPageImage(
        settings, BuildPalette(settings.targetPixels), std::move(decoded.image), preview.pageName);
    preview.outputPages = static_cast<int>(outputs.size());
    if (outputs.empty()) {
      throw std::runtime_error(preview.pageName + ": the conversion gave no page");
    }
    const VImage& first = outputs.front();
    PngPageFormat format;
    format.bitDepth = settings.pngBitDepth;
    format.levels = settings.targetPixels;
    preview.afterBytes = EncodePngPage(first, format).size();
    preview.afterSize = QSize(static_cast<int>(first.width()), static_cast<int>(first.height()));
    preview.after = Fitted(PageToQImage(first), request.pictureSize);
  } catch (const std::exception& error) {
    const std::string name = preview.pageName;
    preview = PagePreview();
    preview.pageName = name;
    preview.error = error.what();
  }
  return preview;
}

std::string BeforeCaption(const PagePreview& preview) {
  // The name alone: the window's title names the book, and a whole path
  // would not fit under the picture.
  const std::string::size_type slash = preview.pageName.find_last_of('/');
  const std::string name =
      slash == std::string::npos ? preview.pageName : preview.pageName.substr(slash + 1);
  return name + ": " + SizeText(preview.beforeSize) + ", " +
         GroupedDigits(preview.beforeBytes) + " bytes";
}

std::string AfterCaption(const PagePreview& preview) {
  std::string text = SizeText(preview.afterSize) + ", " + GroupedDigits(preview.afterBytes) +
                     " bytes as PNG";
  if (preview.outputPages > 1) {
    text += (boost::format("; page 1 of %1%") % preview.outputPages).str();
  }
  return text;
}
