#include "book/pdf_document.h"

#include <glib.h>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <memory>
#include <string>
#include <utility>

namespace {

using Object = QPDFObjectHandle;

Object Name(const std::string& name) { return Object::newName(name); }
Object Integer(long long value) { return Object::newInteger(value); }

// A PDF text string (PDFDocEncoding or UTF-16, as qpdf sees fit) of UTF-8
// that may hold stray bytes from a file name: those become U+FFFD.
Object Text(const std::string& text) {
  std::unique_ptr<gchar, decltype(&g_free)> valid(
      g_utf8_make_valid(text.data(), static_cast<gssize>(text.size())), &g_free);
  return Object::newUnicodeString(valid.get());
}

Object ColorSpace(const PdfPageImage& image) {
  switch (image.colors) {
    case PdfPageImage::Colors::kGray: return Name("/DeviceGray");
    case PdfPageImage::Colors::kRgb: return Name("/DeviceRGB");
    case PdfPageImage::Colors::kIndexed: break;
  }
  const long long entries =
      static_cast<long long>(image.palette.size()) / (image.grayPalette ? 1 : 3);
  return Object::newArray({Name("/Indexed"), Name(image.grayPalette ? "/DeviceGray" : "/DeviceRGB"),
                           Integer(entries - 1), Object::newString(image.palette)});
}

Object ImageStream(QPDF& pdf, const PdfPageImage& image, PdfStreamData data, Object colors,
                   int components) {
  Object stream = Object::newStream(&pdf);
  Object parms = Object::newNull();
  if (image.predicted) {
    parms = Object::newDictionary({{"/Predictor", Integer(15)},
                                   {"/Colors", Integer(components)},
                                   {"/BitsPerComponent", Integer(image.bitsPerComponent)},
                                   {"/Columns", Integer(image.width)}});
  }
  // Given encoded: qpdf keeps these bytes as they are.
  stream.replaceStreamData(std::move(data), Name("/FlateDecode"), parms);
  Object dict = stream.getDict();
  dict.replaceKey("/Type", Name("/XObject"));
  dict.replaceKey("/Subtype", Name("/Image"));
  dict.replaceKey("/Width", Integer(image.width));
  dict.replaceKey("/Height", Integer(image.height));
  dict.replaceKey("/ColorSpace", colors);
  dict.replaceKey("/BitsPerComponent", Integer(image.bitsPerComponent));
  return stream;
}

}  // namespace

void AddImagePage(QPDF& pdf, const PdfPageImage& image, PdfStreamData data, PdfStreamData alpha) {
  Object picture = ImageStream(pdf, image, std::move(data), ColorSpace(image), image.Components());
  if (alpha) {
    PdfPageImage mask = image;
    mask.predicted = false;
    picture.getDict().replaceKey("/SMask",
                                 ImageStream(pdf, mask, std::move(alpha), Name("/DeviceGray"), 1));
  }
  const std::string width = std::to_string(image.width);
  const std::string height = std::to_string(image.height);
  Object content = Object::newStream(&pdf, "q " + width + " 0 0 " + height + " 0 0 cm /Im0 Do Q\n");
  Object page = pdf.makeIndirectObject(Object::newDictionary(
      {{"/Type", Name("/Page")},
       {"/MediaBox", Object::newArray({Integer(0), Integer(0), Integer(image.width),
                                       Integer(image.height)})},
       {"/Resources",
        Object::newDictionary({{"/XObject", Object::newDictionary({{"/Im0", picture}})}})},
       {"/Contents", content}}));
  QPDFPageDocumentHelper(pdf).addPage(QPDFPageObjectHelper(page), false);
}

void SetBookInfo(QPDF& pdf, const BookInfo& info) {
  Object fields = Object::newDictionary();
  fields.replaceKey("/Title", Text(info.title));
  if (!info.writer.empty()) fields.replaceKey("/Author", Text(info.writer));
  if (!info.summary.empty()) fields.replaceKey("/Subject", Text(info.summary));
  fields.replaceKey("/Creator", Object::newString("Vellora"));
  pdf.getTrailer().replaceKey("/Info", pdf.makeIndirectObject(fields));

  Object root = pdf.getRoot();
  // A reader that honours it shows the title rather than the file name.
  Object preferences = Object::newDictionary({{"/DisplayDocTitle", Object::newBool(true)}});
  if (info.rightToLeft) preferences.replaceKey("/Direction", Name("/R2L"));
  root.replaceKey("/ViewerPreferences", preferences);
  if (!info.languageIso.empty()) root.replaceKey("/Lang", Text(info.languageIso));
}
