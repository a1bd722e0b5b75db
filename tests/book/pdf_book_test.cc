// PDF books read back by independent readers: qpdf checks the file and
// reads its structure, poppler's pdftoppm renders every page at 72 dpi to
// exactly the page's pixels, and pdfinfo reads the document information.
#include <gtest/gtest.h>
#include <png.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <algorithm>
#include <csetjmp>
#include <map>
#include <cstdio>
#include <sys/wait.h>
#include <string>
#include <vector>

#include "book/book_writer.h"
#include "disk/disk_error.h"
#include "tests/book/book_test_support.h"
#include "tests/support/faulty_disk.h"

namespace {

// One kind of PNG a page can be, with noise samples so every pixel counts.
struct PngKind {
  const char* name;
  int colorType;
  int bitDepth;
  bool interlaced;
  bool colorPalette;      // a palette of colours rather than grays
  bool passedThrough;     // the PNG's own compressed rows go into the PDF
};

const PngKind kKinds[] = {
    {"gray 8", PNG_COLOR_TYPE_GRAY, 8, false, false, true},
    {"gray 4", PNG_COLOR_TYPE_GRAY, 4, false, false, true},
    {"gray palette 4", PNG_COLOR_TYPE_PALETTE, 4, false, false, true},
    {"colour palette 8", PNG_COLOR_TYPE_PALETTE, 8, false, true, true},
    {"rgb 8", PNG_COLOR_TYPE_RGB, 8, false, false, true},
    {"interlaced gray 8", PNG_COLOR_TYPE_GRAY, 8, true, false, false},
    {"rgba 8", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, false, false},
};

bool IsColor(const PngKind& kind) {
  return kind.colorType == PNG_COLOR_TYPE_RGB || kind.colorType == PNG_COLOR_TYPE_RGB_ALPHA ||
         kind.colorPalette;
}

struct PngOut {
  std::string bytes;
  std::string message;
};

void OnError(png_structp png, png_const_charp text) {
  static_cast<PngOut*>(png_get_error_ptr(png))->message = text;
  png_longjmp(png, 1);
}

void OnWrite(png_structp png, png_bytep data, png_size_t length) {
  static_cast<PngOut*>(png_get_io_ptr(png))->bytes.append(reinterpret_cast<char*>(data), length);
}

void OnFlush(png_structp) {}

bool Encode(png_structp png, png_infop info, const PngKind& kind, int width, int height,
            png_colorp palette, int paletteSize, png_bytepp rows, PngOut& out) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, &out, OnWrite, OnFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height),
               kind.bitDepth, kind.colorType,
               kind.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (paletteSize > 0) png_set_PLTE(png, info, palette, paletteSize);
  png_write_info(png, info);
  png_set_interlace_handling(png);
  png_write_image(png, rows);
  png_write_end(png, info);
  return true;
}

// A page of that kind: noise in every sample, an opaque alpha channel.
BookPage KindPage(const PngKind& kind, int width, int height, unsigned seed) {
  const int channels = kind.colorType == PNG_COLOR_TYPE_RGB         ? 3
                       : kind.colorType == PNG_COLOR_TYPE_RGB_ALPHA ? 4
                                                                    : 1;
  const size_t rowBytes = (static_cast<size_t>(width) * channels * kind.bitDepth + 7) / 8;
  std::vector<std::vector<png_byte>> rows(static_cast<size_t>(height), std::vector<png_byte>(rowBytes));
  std::vector<png_bytep> pointers;
  unsigned state = seed * 2654435761u + 1;
  for (auto& row : rows) {
    for (size_t i = 0; i < rowBytes; ++i) {
      state ^= state << 13;
      state ^= state >> 17;
      state ^= state << 5;
      row[i] = static_cast<png_byte>(state >> 24);
      if (channels == 4 && i % 4 == 3) row[i] = 255;
    }
    pointers.push_back(row.data());
  }
  std::vector<png_color> palette;
  if (kind.colorType == PNG_COLOR_TYPE_PALETTE) {
    for (int k = 0; k < 1 << kind.bitDepth; ++k) {
      const auto gray = static_cast<png_byte>(k * 255 / ((1 << kind.bitDepth) - 1));
      palette.push_back(kind.colorPalette ? png_color{gray, static_cast<png_byte>(255 - gray),
                                                      static_cast<png_byte>(k * 7)}
                                          : png_color{gray, gray, gray});
    }
  }
  PngOut out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &out, OnError, nullptr);
  png_infop info = png_create_info_struct(png);
  const bool written = Encode(png, info, kind, width, height, palette.data(),
                              static_cast<int>(palette.size()), pointers.data(), out);
  png_destroy_write_struct(&png, &info);
  if (!written) throw std::runtime_error(std::string("test page: ") + out.message);
  BookPage page;
  page.bytes = out.bytes;
  page.width = width;
  page.height = height;
  return page;
}

// 8-bit gray or RGB samples of a PNG, decoded by libpng.
std::vector<png_byte> Pixels(png_image& image, bool color) {
  image.format = color ? PNG_FORMAT_RGB : PNG_FORMAT_GRAY;
  std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
    throw std::runtime_error(std::string("cannot decode: ") + image.message);
  }
  return pixels;
}

std::vector<png_byte> PngPixels(const std::string& bytes, bool color, int& width, int& height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
    throw std::runtime_error(std::string("not a PNG: ") + image.message);
  }
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  return Pixels(image, color);
}

struct CommandResult {
  int status = -1;
  std::string output;
};

CommandResult RunCommand(const std::string& command) {
  CommandResult result;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, got);
  const int status = pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

// What pdfinfo says after "Key:", trimmed; "(no Key)" when it says nothing.
std::string InfoField(const std::string& pdfinfo, const std::string& key) {
  size_t line = 0;
  while (line < pdfinfo.size()) {
    const size_t end = std::min(pdfinfo.find('\n', line), pdfinfo.size());
    if (pdfinfo.compare(line, key.size() + 1, key + ":") == 0) {
      const size_t start = pdfinfo.find_first_not_of(' ', line + key.size() + 1);
      return start < end ? pdfinfo.substr(start, end - start) : "";
    }
    line = end + 1;
  }
  return "(no " + key + ")";
}

void ExpectQpdfCheckClean(const std::string& path) {
  const CommandResult check = RunCommand("qpdf --check " + Quoted(path));
  EXPECT_EQ(check.status, 0) << check.output;
  EXPECT_EQ(check.output.find("WARNING"), std::string::npos) << check.output;
}

constexpr size_t kZoom = 4;

TEST(PdfBook, EveryKindOfPageIsKeptPixelForPixel) {
  TempFolder folder;
  std::vector<BookPage> pages;
  unsigned seed = 1;
  for (const PngKind& kind : kKinds) {
    pages.push_back(KindPage(kind, 37 + static_cast<int>(seed) * 3, 53 - static_cast<int>(seed), seed));
    ++seed;
  }
  const std::string book = folder / "book.pdf";
  BookInfo info;
  info.title = "Kinds";
  WriteBook(BookFormat::kPdf, book, info, pages);
  ExpectQpdfCheckClean(book);

  const CommandResult pdfinfo =
      RunCommand("pdfinfo -f 1 -l " + std::to_string(pages.size()) + " " + Quoted(book));
  ASSERT_EQ(pdfinfo.status, 0) << pdfinfo.output;
  EXPECT_EQ(InfoField(pdfinfo.output, "Pages"), std::to_string(pages.size()));

  QPDF pdf;
  pdf.processFile(book.c_str());
  const std::vector<QPDFPageObjectHelper> pdfPages = QPDFPageDocumentHelper(pdf).getAllPages();
  ASSERT_EQ(pdfPages.size(), pages.size());
  for (size_t i = 0; i < pages.size(); ++i) {
    const PngKind& kind = kKinds[i];
    SCOPED_TRACE(kind.name);
    const std::string number = std::to_string(i + 1);
    EXPECT_EQ(InfoField(pdfinfo.output, "Page " + std::string(4 - number.size(), ' ') + number + " size"),
              std::to_string(pages[i].width) + " x " + std::to_string(pages[i].height) + " pts");

    // 4-bit pages stay 4-bit images; the PNG's compressed rows are the stream.
    std::map<std::string, QPDFObjectHandle> images =
        const_cast<QPDFPageObjectHelper&>(pdfPages[i]).getImages();
    ASSERT_EQ(images.size(), 1u);
    QPDFObjectHandle dict = images.begin()->second.getDict();
    EXPECT_EQ(dict.getKey("/BitsPerComponent").getIntValue(), kind.bitDepth);
    EXPECT_EQ(dict.getKey("/DecodeParms").isDictionary(), kind.passedThrough);
    EXPECT_EQ(dict.hasKey("/SMask"), kind.colorType == PNG_COLOR_TYPE_RGB_ALPHA);

    // Rendered at 4 x 72 dpi: below four times the image's size poppler's
    // Splash smooths every image, even one drawn pixel for pixel, and from
    // four times on it repeats each pixel as a 4 x 4 block.
    const std::string rendered = folder / ("page" + number);
    const CommandResult render = RunCommand(
        "pdftoppm -r " + std::to_string(72 * kZoom) + " -png " + (IsColor(kind) ? "" : "-gray ") +
        "-f " + number + " -l " + number + " -singlefile " + Quoted(book) + " " + Quoted(rendered));
    ASSERT_EQ(render.status, 0) << render.output;
    int width = 0;
    int height = 0;
    const std::vector<png_byte> got = PngPixels(FileBytes(rendered + ".png"), IsColor(kind), width, height);
    ASSERT_EQ(width, pages[i].width * kZoom);
    ASSERT_EQ(height, pages[i].height * kZoom);
    const std::vector<png_byte> want = PngPixels(pages[i].bytes, IsColor(kind), width, height);
    const size_t channels = IsColor(kind) ? 3 : 1;
    size_t wrong = 0;
    for (size_t p = 0; p < want.size(); ++p) {
      const size_t pixel = p / channels;
      const size_t x = pixel % static_cast<size_t>(width);
      const size_t y = pixel / static_cast<size_t>(width);
      const size_t at = ((y * kZoom * width * kZoom) + x * kZoom) * channels + p % channels;
      if (got[at] != want[p]) ++wrong;
    }
    EXPECT_EQ(wrong, 0u);
  }
}

TEST(PdfBook, CarriesTitleAuthorAndDirection) {
  struct Case {
    bool rightToLeft;
    std::string writer;
  };
  const Case cases[] = {{true, "\xE5\xA4\xA7\xE5\x8F\x8B & <Katsuhiro>"}, {false, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rightToLeft ? "right to left" : "left to right");
    TempFolder folder;
    BookInfo info;
    info.title = "Tom & Jerry (Vol 1) \xE6\x97\xA5\xE6\x9C\xAC \xFF end";
    info.writer = c.writer;
    info.rightToLeft = c.rightToLeft;
    const std::string book = folder / "book.pdf";
    WriteBook(BookFormat::kPdf, book, info, ThreePages());
    ExpectQpdfCheckClean(book);

    const CommandResult pdfinfo = RunCommand("pdfinfo -enc UTF-8 " + Quoted(book));
    ASSERT_EQ(pdfinfo.status, 0) << pdfinfo.output;
    EXPECT_EQ(InfoField(pdfinfo.output, "Title"),
              "Tom & Jerry (Vol 1) \xE6\x97\xA5\xE6\x9C\xAC \xEF\xBF\xBD end");
    EXPECT_EQ(InfoField(pdfinfo.output, "Author"), c.writer.empty() ? "(no Author)" : c.writer);
    EXPECT_EQ(InfoField(pdfinfo.output, "CreationDate"), "(no CreationDate)");

    QPDF pdf;
    pdf.processFile(book.c_str());
    QPDFObjectHandle direction = pdf.getRoot().getKey("/ViewerPreferences").getKey("/Direction");
    EXPECT_EQ(direction.isName() && direction.getName() == "/R2L", c.rightToLeft);
  }
}

// The bytes of a book of every kind of page, as the writer gave them when
// it held every page in memory until the end; a writer that keeps them
// elsewhere meanwhile must give the same file. (qpdf 11.3, Debian 12's.)
TEST(PdfBook, WritesTheSameBytesAsEver) {
  TempFolder folder;
  std::vector<BookPage> pages;
  unsigned seed = 11;
  for (const PngKind& kind : kKinds) {
    pages.push_back(KindPage(kind, 120 + static_cast<int>(seed), 160 - static_cast<int>(seed), seed));
    ++seed;
  }
  BookInfo info;
  info.title = "Tom & Jerry (Vol 1) \xE6\x97\xA5\xE6\x9C\xAC";
  info.writer = "Ann";
  info.summary = "Two lines";
  info.languageIso = "ja";
  info.rightToLeft = true;
  const BookContent content = WriteBook(BookFormat::kPdf, folder / "book.pdf", info, pages);
  ASSERT_EQ(content.size(), 1u);
  EXPECT_EQ(content[0].digest.size, 202642u);
  EXPECT_EQ(content[0].digest.sha256, "39b27670b72fb88b4b9b3524015681dc05f9809710ad57047be509671cabcc15");
}

// A disk that fills while qpdf is halfway through the file: the error
// comes through qpdf with its errno, and no part of the book is left.
TEST(PdfBook, AWriteRefusedMidFileLeavesNothing) {
  const std::vector<BookPage> pages = {NoisePage(300, 300, 1), NoisePage(300, 300, 2)};
  FaultyDisk counter;
  {
    TempFolder folder;
    WriteBook(counter, BookFormat::kPdf, folder / "book.pdf", BookInfo{}, pages);
  }
  // The file's own writes come last, after the book file, the spill and
  // the pages spilled: the one before the last is in the middle of it.
  const int writes = counter.Calls(FaultyDisk::Call::kWrite);
  ASSERT_GT(writes, 2 + static_cast<int>(pages.size()) + 1);
  TempFolder folder;
  FaultyDisk disk({FaultyDisk::Call::kWrite, writes - 1, ENOSPC, false});
  try {
    WriteBook(disk, BookFormat::kPdf, folder / "book.pdf", BookInfo{}, pages);
    ADD_FAILURE() << "no exception";
  } catch (const DiskError& error) {
    EXPECT_EQ(error.systemError(), ENOSPC) << error.what();
  }
  std::vector<std::string> left;
  SystemDisk().List(folder.path(), left);
  EXPECT_TRUE(left.empty());
}

}  // namespace
