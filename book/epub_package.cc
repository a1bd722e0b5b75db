#include "book/epub_package.h"

#include <algorithm>
#include <cstdio>

#include "book/xml_text.h"

namespace {

std::string Numbered(const char* pattern, size_t index) {
  char text[64];
  std::snprintf(text, sizeof text, pattern, index);
  return text;
}

std::string PageId(size_t index) { return Numbered("page-%06zu", index); }
std::string ImageId(size_t index) { return Numbered("image-%06zu", index); }

// One orientation for the whole book when every page agrees, else none.
const char* BookOrientation(const std::vector<PageSummary>& pages) {
  const bool allPortrait = std::all_of(pages.begin(), pages.end(),
                                       [](const PageSummary& p) { return p.height >= p.width; });
  const bool allLandscape = std::all_of(pages.begin(), pages.end(),
                                        [](const PageSummary& p) { return p.width > p.height; });
  return allPortrait ? "portrait" : allLandscape ? "landscape" : "";
}

}  // namespace

std::string epub_paths::PageDocument(size_t index) { return Numbered("pages/%06zu.xhtml", index); }
std::string epub_paths::PageImage(size_t index) { return Numbered("images/%06zu.png", index); }

std::string EpubTitle(const BookInfo& info) {
  return info.title.empty() ? std::string("Untitled") : info.title;
}

std::string EpubPackageDocument(const BookInfo& info, const std::vector<PageSummary>& pages,
                                const std::string& identifier) {
  int widest = 0;
  int tallest = 0;
  for (const PageSummary& page : pages) {
    widest = std::max(widest, page.width);
    tallest = std::max(tallest, page.height);
  }
  const std::string orientation = BookOrientation(pages);
  const std::string language = kEpubLanguage;

  std::string opf =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\" "
      "unique-identifier=\"book-id\" xml:lang=\"" + language + "\">\n"
      "  <metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
      "    <dc:identifier id=\"book-id\">" + XmlText(identifier) + "</dc:identifier>\n"
      "    <dc:title>" + XmlText(EpubTitle(info)) + "</dc:title>\n"
      "    <dc:language>" + language + "</dc:language>\n"
      "    <meta property=\"dcterms:modified\">2000-01-01T00:00:00Z</meta>\n"
      "    <meta property=\"rendition:layout\">pre-paginated</meta>\n"
      "    <meta property=\"rendition:orientation\">" +
      (orientation.empty() ? std::string("auto") : orientation) + "</meta>\n"
      "    <meta property=\"rendition:spread\">none</meta>\n"
      "    <meta name=\"cover\" content=\"" + ImageId(0) + "\"/>\n"
      "    <meta name=\"fixed-layout\" content=\"true\"/>\n"
      "    <meta name=\"original-resolution\" content=\"" + std::to_string(widest) + "x" +
      std::to_string(tallest) + "\"/>\n"
      "    <meta name=\"book-type\" content=\"comic\"/>\n"
      "    <meta name=\"primary-writing-mode\" content=\"" +
      (info.rightToLeft ? "horizontal-rl" : "horizontal-lr") + "\"/>\n"
      "    <meta name=\"orientation-lock\" content=\"" +
      (orientation.empty() ? std::string("none") : orientation) + "\"/>\n"
      "  </metadata>\n"
      "  <manifest>\n"
      "    <item id=\"nav\" href=\"" + epub_paths::kNav +
      "\" media-type=\"application/xhtml+xml\" properties=\"nav\"/>\n"
      "    <item id=\"ncx\" href=\"" + epub_paths::kNcx +
      "\" media-type=\"application/x-dtbncx+xml\"/>\n"
      "    <item id=\"style\" href=\"" + epub_paths::kStyle + "\" media-type=\"text/css\"/>\n";
  for (size_t i = 0; i < pages.size(); ++i) {
    opf += "    <item id=\"" + PageId(i) + "\" href=\"" + epub_paths::PageDocument(i) +
           "\" media-type=\"application/xhtml+xml\"/>\n";
    opf += "    <item id=\"" + ImageId(i) + "\" href=\"" + epub_paths::PageImage(i) +
           "\" media-type=\"image/png\"" + (i == 0 ? " properties=\"cover-image\"" : "") + "/>\n";
  }
  opf += "  </manifest>\n";
  opf += std::string("  <spine toc=\"ncx\" page-progression-direction=\"") +
         (info.rightToLeft ? "rtl" : "ltr") + "\">\n";
  for (size_t i = 0; i < pages.size(); ++i) {
    opf += "    <itemref idref=\"" + PageId(i) + "\"/>\n";
  }
  opf += "  </spine>\n</package>\n";
  return opf;
}
