#include "book/epub_documents.h"

#include "book/epub_package.h"
#include "book/xml_text.h"

namespace {

std::string XhtmlHead(const std::string& title) {
  const std::string language = kEpubLanguage;
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<!DOCTYPE html>\n"
         "<html xmlns=\"http://www.w3.org/1999/xhtml\" xmlns:epub=\"http://www.idpf.org/2007/ops\" "
         "xml:lang=\"" + language + "\" lang=\"" + language + "\">\n"
         "<head>\n"
         "  <title>" + title + "</title>\n";
}

}  // namespace

std::string EpubContainerXml() {
  return std::string(
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
             "<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">\n"
             "  <rootfiles>\n"
             "    <rootfile full-path=\"") + epub_paths::kPackage +
         "\" media-type=\"application/oebps-package+xml\"/>\n"
         "  </rootfiles>\n"
         "</container>\n";
}

std::string EpubNavDocument(const BookInfo& info) {
  const std::string title = XmlText(EpubTitle(info));
  return XhtmlHead(title) +
         "</head>\n"
         "<body>\n"
         "  <nav epub:type=\"toc\" id=\"toc\">\n"
         "    <h1>" + title + "</h1>\n"
         "    <ol>\n"
         "      <li><a href=\"" + epub_paths::PageDocument(0) + "\">" + title + "</a></li>\n"
         "    </ol>\n"
         "  </nav>\n"
         "</body>\n"
         "</html>\n";
}

std::string EpubNcxDocument(const BookInfo& info, const std::string& identifier) {
  const std::string title = XmlText(EpubTitle(info));
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\" version=\"2005-1\">\n"
         "  <head>\n"
         "    <meta name=\"dtb:uid\" content=\"" + XmlText(identifier) + "\"/>\n"
         "    <meta name=\"dtb:depth\" content=\"1\"/>\n"
         "    <meta name=\"dtb:totalPageCount\" content=\"0\"/>\n"
         "    <meta name=\"dtb:maxPageNumber\" content=\"0\"/>\n"
         "  </head>\n"
         "  <docTitle><text>" + title + "</text></docTitle>\n"
         "  <navMap>\n"
         "    <navPoint id=\"start\" playOrder=\"1\">\n"
         "      <navLabel><text>" + title + "</text></navLabel>\n"
         "      <content src=\"" + epub_paths::PageDocument(0) + "\"/>\n"
         "    </navPoint>\n"
         "  </navMap>\n"
         "</ncx>\n";
}

std::string EpubPageDocument(const PageSummary& page, size_t index) {
  const std::string number = std::to_string(index + 1);
  return XhtmlHead("Page " + number) +
         "  <meta name=\"viewport\" content=\"width=" + std::to_string(page.width) +
         ", height=" + std::to_string(page.height) + "\"/>\n"
         "  <link rel=\"stylesheet\" type=\"text/css\" href=\"../" + epub_paths::kStyle + "\"/>\n"
         "</head>\n"
         "<body>\n"
         "  <img src=\"../" + epub_paths::PageImage(index) + "\" alt=\"Page " + number + "\"/>\n"
         "</body>\n"
         "</html>\n";
}

std::string EpubStyleSheet() {
  // The viewport is the page's size, so 100% is the page: the image fills it
  // exactly, with no margin a reader could add around it.
  return "@page { margin: 0; }\n"
         "html, body { margin: 0; padding: 0; width: 100%; height: 100%; overflow: hidden; }\n"
         "img { display: block; width: 100%; height: 100%; margin: 0; padding: 0; border: 0; }\n";
}
