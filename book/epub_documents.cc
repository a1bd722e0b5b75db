#include "book/epub_documents.h"

#include "book/epub_package.h"
#include "book/xml_text.h"

namespace {

std::string XhtmlHead(const std::string& title, const std::string& language) {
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
  return XhtmlHead(title, EpubLanguage(info)) +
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

std::string EpubPageDocument(const BookInfo& info, const PageSummary& page, size_t index) {
  const std::string number = std::to_string(index + 1);
  const std::string width = std::to_string(page.width);
  const std::string height = std::to_string(page.height);
  // The page is the book's: a reader picks fonts, hyphenation and reading
  // aids by it, and a checker wants it to match the package.
  return XhtmlHead("Page " + number, EpubLanguage(info)) +
         "  <meta name=\"viewport\" content=\"width=" + width + ", height=" + height + "\"/>\n"
         "  <link rel=\"stylesheet\" type=\"text/css\" href=\"../" + epub_paths::kStyle + "\"/>\n"
         "</head>\n"
         "<body>\n"
         "  <img src=\"../" + epub_paths::PageImage(index) + "\" alt=\"Page " + number + "\" width=\"" + width +
         "\" height=\"" + height + "\"/>\n"
         "</body>\n"
         "</html>\n";
}

std::string EpubStyleSheet() {
  // In a fixed-layout reader the viewport is the page's size, so the image
  // at its own size fills it exactly. A reader that ignores fixed layout
  // shows the page in its own screen: the image then shrinks to fit the
  // screen's width and height together and keeps its aspect, where
  // width and height of 100% would stretch it to the screen's shape.
  return "@page { margin: 0; }\n"
         "html, body { margin: 0; padding: 0; overflow: hidden; }\n"
         "body { text-align: center; }\n"
         "img { display: block; margin: 0 auto; padding: 0; border: 0; width: auto; height: auto;"
         " max-width: 100%; max-height: 100vh; object-fit: contain; }\n";
}
