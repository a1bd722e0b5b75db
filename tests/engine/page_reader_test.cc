#include "engine/page_reader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "encoded_pages.h"
#include "engine/convert_image.h"
#include "engine/page_error.h"
#include "engine_test_support.h"
#include "tests/support/test_requirements.h"
#include "tests/support/page_files.h"

namespace {

const std::string& PlainText() {
  static const std::string text = "Chapter 1\nnot a picture\n";
  return text;
}

// The format the file's first bytes name.
PageFormat FormatOfFile(const std::string& path) {
  const std::string bytes = encoded_pages::FileBytes(path);
  return FormatFromBytes(encoded_pages::Data(bytes), bytes.size());
}

// What CImg's own readers give, with 16-bit samples reduced to their high
// byte. Used as the reference for our readers.
VImage LibraryRead(const std::string& path) {
  if (FormatOfFile(path) == PageFormat::kPng) {
    cimg_library::CImg<unsigned short> deep;
    unsigned int bits = 8;
    deep.load_png(path.c_str(), &bits);
    if (bits == 16) deep >>= 8;
    return VImage(deep);
  }
  VImage page;
  page.load_jpeg(path.c_str());
  return page;
}

void ExpectSameAsLibrary(const std::string& path) {
  SCOPED_TRACE(path);
  bool library_ok = true;
  VImage expected;
  try {
    expected = LibraryRead(path);
  } catch (const cimg_library::CImgException&) {
    library_ok = false;
  }
  std::ifstream file(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const PageFormat format =
      FormatFromBytes(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  if (library_ok && format == PageFormat::kJpeg && expected.spectrum() == 4) {
    // CImg hands a CMYK JPEG over as its four stored samples, not as the
    // colours they mean; cmyk_jpeg_test.cc holds those to ImageMagick's.
    const VImage page = ReadPage(path);
    EXPECT_EQ(page.spectrum(), 3);
    EXPECT_TRUE(page.is_sameXY(expected));
  } else if (library_ok) {
    EXPECT_EQ(ReadPage(path), expected);
  } else {
    EXPECT_THROW(ReadPage(path), PageError);
  }
}

class SetEnv {
 public:
  SetEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~SetEnv() { ::setenv(name_, old_.c_str(), 1); }

 private:
  const char* name_;
  std::string old_;
};

TEST(ReadPage, NeverStartsAnOutsideProgram) {
  TempFolder folder;
  const std::string bin = folder / "bin";
  std::filesystem::create_directory(bin);
  for (const char* tool : {"convert", "gm", "magick", "identify"}) {
    const std::string script = bin + "/" + tool;
    std::ofstream(script) << "#!/bin/sh\ntouch '" << (folder / "ran") << "'\n";
    ::chmod(script.c_str(), 0755);
  }
  std::ofstream(folder / "x.png") << "this is not an image\n";
  std::ofstream(folder / "y.gif") << "GIF89a not really\n";
  SetEnv path("PATH", bin + ":" + std::getenv("PATH"));

  for (const std::string name : {"x.png", "y.gif"}) {
    try {
      ReadPage(folder / name);
      ADD_FAILURE() << name << " was read";
    } catch (const PageError& error) {
      EXPECT_NE(std::string(error.what()).find(folder / name), std::string::npos);
    }
    PageSettings settings = DefaultSettings();
    EXPECT_THROW(ConvertImage(settings, BuildPalette(settings.targetPixels), folder / name,
                              folder / "out.png"),
                 PageError);
  }
  EXPECT_FALSE(FileExists(folder / "ran"));
  EXPECT_FALSE(FileExists(folder / "out.png"));
}

TEST(ReadPage, FindsTheFormatByContentWhenTheNameLies) {
  TempFolder folder;
  const VImage page = NoisePage(33, 21, 3, 4);
  page.save_png((folder / "real-png.jpg").c_str());
  page.save_jpeg((folder / "real-jpeg.png").c_str(), 90);
  page.save_png((folder / "no-extension").c_str());
  EXPECT_EQ(ReadPage(folder / "real-png.jpg"), page);
  EXPECT_EQ(ReadPage(folder / "no-extension"), page);
  EXPECT_EQ(ReadPage(folder / "real-jpeg.png"), LibraryRead(folder / "real-jpeg.png"));
}

TEST(ReadPage, DecodesLikeTheLibraryForEveryLayout) {
  TempFolder folder;
  // Layouts CImg writes itself: gray, gray+alpha, RGB, RGBA at 8 and 16 bits.
  for (int channels = 1; channels <= 4; ++channels) {
    const std::string eight = folder / ("c" + std::to_string(channels) + ".png");
    NoisePage(41, 17, channels, channels).save_png(eight.c_str());
    ExpectSameAsLibrary(eight);
    cimg_library::CImg<unsigned short> deep(19, 23, 1, channels);
    cimg_forXYC(deep, x, y, c) deep(x, y, 0, c) = static_cast<unsigned short>(x * 3001 + y * 17 + c);
    const std::string sixteen = folder / ("d" + std::to_string(channels) + ".png");
    deep.save_png(sixteen.c_str(), 2);
    ExpectSameAsLibrary(sixteen);
  }
  const std::string gray_jpeg = folder / "gray.jpg";
  NoisePage(40, 30, 1, 2).save_jpeg(gray_jpeg.c_str(), 80);
  ExpectSameAsLibrary(gray_jpeg);
}

TEST(ReadPage, RejectsBrokenFilesWithTheirName) {
  TempFolder folder;
  NoisePage(64, 64, 1, 3).save_png((folder / "good.png").c_str());
  std::ifstream in(folder / "good.png", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::ofstream(folder / "empty.png");
  std::ofstream(folder / "truncated.png", std::ios::binary) << bytes.substr(0, bytes.size() / 2);
  for (const std::string name : {"empty.png", "truncated.png", "missing.png"}) {
    try {
      ReadPage(folder / name);
      ADD_FAILURE() << name;
    } catch (const PageError& error) {
      EXPECT_EQ(std::string(error.what()).rfind(folder / name, 0), 0u) << error.what();
    }
  }
}

// A page file is read as the disk seam reads every file: a link at the
// name, a folder or a FIFO is no page, and the reason names the system's error.
TEST(ReadPage, ReadsOnlyARegularFileAtTheName) {
  TempFolder folder;
  NoisePage(16, 16, 1, 4).save_png((folder / "good.png").c_str());
  std::filesystem::create_symlink(folder / "good.png", folder / "link.png");
  std::filesystem::create_directory(folder / "folder.png");
  ASSERT_EQ(::mkfifo((folder / "fifo.png").c_str(), 0600), 0);
  EXPECT_EQ(ReadPage(folder / "good.png").width(), 16);
  const std::pair<const char*, int> cases[] = {
      {"link.png", ELOOP}, {"folder.png", EISDIR}, {"fifo.png", EINVAL}, {"missing.png", ENOENT}};
  for (const auto& [name, error] : cases) {
    try {
      ReadPage(folder / name);
      ADD_FAILURE() << name;
    } catch (const PageError& thrown) {
      EXPECT_EQ(std::string(thrown.what()),
                folder / name + ": cannot read file: " + std::strerror(error));
    }
  }
}

TEST(ReadPage, RefusesHugeDimensionsBeforeDecoding) {
  TempFolder folder;
  // A valid 1 x 1 PNG whose header is rewritten to claim 60000 x 60000:
  // refused at the header, long before 3.6 GB could be allocated.
  VImage(1, 1, 1, 1, 0).save_png((folder / "small.png").c_str());
  std::ifstream in(folder / "small.png", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const unsigned char side[4] = {0x00, 0x00, 0xEA, 0x60};
  for (int i = 0; i < 4; ++i) bytes[16 + i] = bytes[20 + i] = static_cast<char>(side[i]);
  const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(bytes.data() + 12), 17);
  for (int i = 0; i < 4; ++i) bytes[29 + i] = static_cast<char>((crc >> (24 - 8 * i)) & 0xFF);
  std::ofstream(folder / "huge.png", std::ios::binary) << bytes;
  try {
    ReadPage(folder / "huge.png");
    ADD_FAILURE() << "read";
  } catch (const PageError& error) {
    EXPECT_NE(std::string(error.what()).find("megapixels"), std::string::npos) << error.what();
  }
}

// The standard PNG and JPEG test suites, corrupt files included, from the
// shared corpus.
TEST(ReadPage, MatchesTheLibraryOnTheTestSuites) {
  int files = 0;
  for (const char* suite : {"pngsuite", "jpeg"}) {
    const std::string folder = test_support::RequireCorpus(suite);
    if (folder.empty()) return;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
      if (!entry.is_regular_file()) continue;
      const PageFormat format = FormatOfFile(entry.path().string());
      if (format == PageFormat::kUnknown) {
        EXPECT_THROW(ReadPage(entry.path().string()), PageError) << entry.path();
        continue;
      }
      ExpectSameAsLibrary(entry.path().string());
      ++files;
    }
  }
  EXPECT_GT(files, 0);
}

// A page decoded from a file and from the same bytes in memory: the same
// samples, the same warnings, the same refusal.
void ExpectMemoryDecodesLikeFile(const std::string& path) {
  SCOPED_TRACE(path);
  const std::string bytes = encoded_pages::FileBytes(path);
  std::string file_error, memory_error;
  DecodedPage from_file, from_memory;
  try {
    from_file = DecodePageFile(path);
  } catch (const PageError& error) {
    file_error = error.what();
  }
  try {
    from_memory = DecodePageBytes(path, encoded_pages::Data(bytes), bytes.size());
  } catch (const PageError& error) {
    memory_error = error.what();
  }
  EXPECT_EQ(memory_error, file_error);
  EXPECT_EQ(from_memory.image, from_file.image);
  EXPECT_EQ(from_memory.warnings, from_file.warnings);
  if (file_error.empty()) {
    EXPECT_EQ(from_file.image, ReadPage(path));
  }
}

TEST(DecodePage, MemoryDecodesLikeTheFileOnTheTestSuites) {
  int files = 0;
  for (const char* suite : {"pngsuite", "jpeg"}) {
    const std::string folder = test_support::RequireCorpus(suite);
    if (folder.empty()) return;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
      if (!entry.is_regular_file()) continue;
      ExpectMemoryDecodesLikeFile(entry.path().string());
      ++files;
    }
  }
  EXPECT_GT(files, 0);
}

TEST(DecodePage, MemoryDecodesLikeTheFileForEveryFormat) {
  using namespace encoded_pages;
  TempFolder folder;
  const VImage colour = NoisePage(45, 31, 3, 61), gray = NoisePage(45, 31, 1, 62);
  const std::vector<std::pair<std::string, Bytes>> pages = {
      {"gray.png", PngBytes(gray, folder)},
      {"colour.png", PngBytes(colour, folder)},
      {"alpha.png", PngBytes(NoisePage(45, 31, 4, 63), folder)},
      {"gray.jpg", JpegBytes(gray, folder)},
      {"colour.jpeg", JpegBytes(colour, folder)},
      {"cut.jpg", JpegBytes(colour, folder).substr(0, 700)},
      {"colour.webp", WebpBytes(colour)},
      {"colour.bmp", BmpBytes(colour, folder)},
      {"colour.tif", TiffBytes({{colour}}, folder)},
      {"gray.tif", TiffBytes({{gray, PHOTOMETRIC_MINISBLACK}}, folder)},
      {"broken.png", PngBytes(gray, folder).substr(0, 100)},
  };
  for (const auto& [name, bytes] : pages) {
    WriteFile(folder / name, bytes);
    ExpectMemoryDecodesLikeFile(folder / name);
  }
}

bool HasWarning(const DecodedPage& page, const std::string& part) {
  return std::any_of(page.warnings.begin(), page.warnings.end(),
                     [&](const std::string& warning) { return warning.find(part) != std::string::npos; });
}

// What the libraries recover from is reported in their words, and the page
// is decoded as it always was.
TEST(DecodePage, RecoverableDamageGivesWarningsAndThePage) {
  using namespace encoded_pages;
  TempFolder folder;
  const VImage page = NoisePage(96, 80, 3, 71);
  const Bytes jpeg = JpegBytes(page, folder);
  EXPECT_TRUE(DecodePageBytes("whole.jpg", Data(jpeg), jpeg.size()).warnings.empty());

  WriteFile(folder / "cut.jpg", jpeg.substr(0, jpeg.size() / 2));
  const DecodedPage cut = DecodePageFile(folder / "cut.jpg");
  EXPECT_TRUE(HasWarning(cut, "Premature end of JPEG file")) << ::testing::PrintToString(cut.warnings);
  EXPECT_EQ(cut.image, LibraryRead(folder / "cut.jpg"));

  // A damaged checksum on a text chunk: libpng drops the chunk and says so.
  page.save_png((folder / "plain.png").c_str());
  Bytes png = FileBytes(folder / "plain.png");
  const std::size_t idat = png.find("IDAT") - 4;
  Bytes text = "tEXtTitle";
  text.push_back('\0');
  text += "Vol 1";
  Bytes chunk;
  for (int i = 3; i >= 0; --i) chunk.push_back(static_cast<char>(((text.size() - 4) >> (8 * i)) & 0xFF));
  chunk += text + "\xDE\xAD\xBE\xEF";
  png.insert(idat, chunk);
  const DecodedPage damaged = DecodePageBytes("damaged.png", Data(png), png.size());
  EXPECT_TRUE(HasWarning(damaged, "CRC error")) << ::testing::PrintToString(damaged.warnings);
  EXPECT_EQ(damaged.image, page);
}

// Which decoder a name and its bytes get: the extension's, then the
// content's; the message names what was tried.
TEST(DecodePage, ChoosesTheDecoderByExtensionThenContent) {
  using namespace encoded_pages;
  TempFolder folder;
  const VImage page = NoisePage(20, 14, 3, 81);
  const Bytes png = PngBytes(page, folder), webp = WebpBytes(page), bmp = BmpBytes(page, folder);
  const Bytes tif = TiffBytes({{page}}, folder);
  const Bytes gif = GifBytes(20, 14, {256, GifColorType{1, 2, 3}}, {});
  const struct {
    const char* name;
    const Bytes* bytes;
    PageFormat by_name, by_content;
    const char* refusal;  // nullptr: decodes to `page`
  } cases[] = {
      {"page.PNG", &png, PageFormat::kPng, PageFormat::kPng, nullptr},
      {"page.gif", &png, PageFormat::kGif, PageFormat::kPng, nullptr},
      {"page.jpg", &webp, PageFormat::kJpeg, PageFormat::kWebp, nullptr},
      {"page.png", &tif, PageFormat::kPng, PageFormat::kTiff, nullptr},
      {"page.bmp", &png, PageFormat::kBmp, PageFormat::kPng, nullptr},
      {"page.TIFF", &bmp, PageFormat::kTiff, PageFormat::kBmp, nullptr},
      {"page.txt", &webp, PageFormat::kUnknown, PageFormat::kWebp, nullptr},
      {"no-extension", &bmp, PageFormat::kUnknown, PageFormat::kBmp, nullptr},
      {"dir.png/page", &tif, PageFormat::kUnknown, PageFormat::kTiff, nullptr},
      {"page.Webp", &gif, PageFormat::kWebp, PageFormat::kGif, "holds no image"},
      {"page.heic", &PlainText(), PageFormat::kUnknown, PageFormat::kUnknown,
       "not an image Vellora reads"},
      {"page.png", &PlainText(), PageFormat::kPng, PageFormat::kUnknown, "not a PNG file"},
      {"page.jfif", &PlainText(), PageFormat::kJpeg, PageFormat::kUnknown, "invalid JPEG file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes& bytes = *c.bytes;
    EXPECT_EQ(FormatFromExtension(c.name), c.by_name);
    EXPECT_EQ(FormatFromBytes(Data(bytes), bytes.size()), c.by_content);
    try {
      const DecodedPage decoded = DecodePageBytes(c.name, Data(bytes), bytes.size());
      EXPECT_EQ(c.refusal, nullptr);
      EXPECT_EQ(decoded.image, page);
    } catch (const PageError& error) {
      ASSERT_NE(c.refusal, nullptr) << error.what();
      const std::string message = error.what();
      EXPECT_EQ(message.rfind(std::string(c.name) + ": ", 0), 0u) << message;
      EXPECT_NE(message.find(c.refusal), std::string::npos) << message;
    }
  }
}

}  // namespace
