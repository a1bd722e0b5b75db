// Every real archive and PDF of the shared corpus (the test files of comic
// servers and taggers, shared/corpus/archives/SOURCES.tsv) converted into
// every book format from the command line: each book has the pages it
// should, in reading order, and the title, series and number of the
// source's ComicInfo.xml where it has one. The pages are checked against a
// reference: each archive's pages, taken out by this test and numbered in
// the reading order the table below gives, converted as a plain folder.
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../batch/batch_test_support.h"
#include "../book/azw3_reader.h"
#include "../source/archive_test_support.h"
#include "../support/pdb_walker.h"
#include "engine/cimg_config.h"

namespace {

namespace fs = boost::filesystem;
using test_support::ReadBytes;

struct CorpusBook {
  std::string file;
  // Archives: the page entries in reading order. Empty with no pdfPages:
  // the source holds no page and makes no book.
  std::vector<std::string> pages;
  int pdfPages = 0;
  bool pageFails = false;  // holds a page that cannot be converted: no book is made
  std::string title;       // the book's title: the ComicInfo's, else the file's name
  std::string series;      // from the ComicInfo, when it has one
  std::string number;
};

std::string Stem(const std::string& file) { return file.substr(0, file.rfind('.')); }

CorpusBook Archive(const std::string& file, std::vector<std::string> pages, std::string title = "",
                   std::string series = "", std::string number = "") {
  CorpusBook book;
  book.file = file;
  book.pages = std::move(pages);
  book.title = title.empty() ? Stem(file) : title;
  book.series = std::move(series);
  book.number = std::move(number);
  return book;
}

CorpusBook Pdf(const std::string& file, int pages) {
  CorpusBook book;
  book.file = file;
  book.pdfPages = pages;
  book.title = Stem(file);
  return book;
}

std::vector<CorpusBook> CorpusBooks() {
  std::vector<std::string> captain;
  for (int page = 1; page <= 5; ++page) {
    captain.push_back("Captain Science 001/CaptainScience#1_0" + std::to_string(page) + ".jpg");
  }
  std::vector<std::string> macos;
  for (int page = 1; page <= 21; ++page) {
    const std::string number = std::to_string(page);
    macos.push_back("06 Volume 1[DMM]/0:6 Vol 1 Ch 1/" + std::string(3 - number.size(), '0') + number + ".jpg");
  }
  const std::string akame = "Akame ga KILL! ZERO - ";
  const std::string lucaz = " [Digital] [LuCaZ].jpg";
  const std::string photo = "pexels-photo-6551949.jpg";
  const std::string beginning = "The Beginning; The End";
  CorpusBook zeroByte = Archive("K07_macos_one.zip", {"test/file.png"});
  zeroByte.pageFails = true;
  CorpusBook dotUnder = Archive("K08_macos_withdotunder_one.zip", {"test/file.png"});
  dotUnder.pageFails = true;
  return {
      // The root's ComicInfo, not the inner folder's.
      Archive("B01_CaptainScience.cbz", captain, beginning, "Captain Science", "1"),
      Archive("B02_CaptainScience-cix.cbz", captain, beginning, "Captain Science", "1"),
      // Only the book folder's ComicInfo.
      Archive("B03_CaptainScience-cix.cbt", captain, beginning, "Captain Science", "1"),
      Archive("B04_CaptainScience-cix-cbi.cbr", captain, beginning, "Captain Science", "1"),
      Archive("B05_CaptainScience-cbi.cbr", captain),
      Archive("B06_CaptainScience-comet.cbz", captain),
      Archive("B07_CaptainScience.cb7", captain, beginning, "Captain Science", "1"),
      Archive("B08_CaptainScience-multi.cbz", {}),  // metadata only
      Archive("B09_export.cbz", {}),
      Archive("B10_macos_resource_fork.cbz", {"CaptainScience#1_01.jpg", "CaptainScience#1_02.jpg"}),
      Pdf("B11_pdf0.pdf", 1),
      Pdf("B12_pdf1.pdf", 1),
      Pdf("B13_pdf3.pdf", 1),
      Pdf("B14_test_cix.pdf", 4),
      Pdf("B15_test_pdf.pdf", 4),
      Pdf("B16_test_pdf_legacy_keywords.pdf", 4),
      Archive("B17_empty.cbz", {}),
      Archive("K01_file_in_folder_in_folder.zip", {"vol 1/ch1/" + photo}),
      Archive("K02_file_in_folder.zip", {"vol 1/" + photo}),
      Archive("K03_file_in_folder_alt.zip", {"vol1/" + photo}),
      Archive("K04_flat_file.zip", {photo}),
      Archive("K05_macos_native.zip", macos),
      Archive("K06_macos_none.zip", {}),  // only a hidden file under __MACOSX
      zeroByte,
      dotUnder,
      Archive("K09_winrar.rar", {}),
      Archive("K10_ComicInfo_only.zip", {}),
      Archive("K11_ComicInfo_duplicateInfos.rar", {}),
      Archive("K12_ComicInfo_outside_root.cb7", {}),
      // Kavita's book folder with its ComicInfo inside.
      Archive("K13_ci_file_in_folder.zip", {"vol 1/" + photo}, "v01", "BTOOOM!"),
      Archive("K14_sorting.zip", {"sorting/page 2.jpg", "sorting/page 10.jpg"}),
      Archive("K15_test.zip", {"test.expected.jpg"}),
      Archive("K16_v10_duplicate_covers.cbz",
              {akame + "c055 (v10) - p001" + lucaz, akame + "c060 (v10) - p200" + lucaz, "ch1/cover.jpg",
               "cover.jpg"}),
      Archive("K17_v10_nested_folder.cbz",
              {"10/" + akame + "c055 (v10) - p000" + lucaz, "10/" + akame + "c055 (v10) - p001" + lucaz,
               akame + "c060 (v10) - p200" + lucaz}),
      Archive("K18_v10_with_folder.cbz",
              {akame + "c055 (v10) - p000" + lucaz, akame + "c055 (v10) - p001" + lucaz,
               akame + "c060 (v10) - p200" + lucaz, "folder.jpg"}),
      Archive("K19_v10.cbz",
              {akame + "c055 (v10) - p000" + lucaz, akame + "c055 (v10) - p001" + lucaz,
               akame + "c060 (v10) - p200" + lucaz}),
      Archive("K20_One_File_with_DB.zip", {"Beelzebub 1/01.jpg"}),  // and its Thumbs.db
      Pdf("K21_test.pdf", 1),
  };
}

bool MakesABook(const CorpusBook& book) { return (!book.pages.empty() || book.pdfPages > 0) && !book.pageFails; }

// Every regular entry of an archive, by its name.
std::map<std::string, std::string> ArchiveEntries(const std::string& path) {
  std::map<std::string, std::string> entries;
  archive* reader = archive_read_new();
  archive_read_support_format_all(reader);
  archive_read_support_filter_all(reader);
  if (archive_read_open_filename(reader, path.c_str(), 64 * 1024) == ARCHIVE_OK) {
    archive_entry* entry = nullptr;
    for (int status; (status = archive_read_next_header(reader, &entry)) == ARCHIVE_OK || status == ARCHIVE_WARN;) {
      if (archive_entry_filetype(entry) != AE_IFREG || !archive_entry_pathname(entry)) continue;
      std::string bytes;
      char buffer[65536];
      la_ssize_t got;
      while ((got = archive_read_data(reader, buffer, sizeof buffer)) > 0) bytes.append(buffer, got);
      entries[archive_entry_pathname(entry)] = bytes;
    }
  }
  archive_read_free(reader);
  return entries;
}

std::string CommandOutput(const std::string& command) {
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return output;
  char buffer[4096];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
  ::pclose(pipe);
  return output;
}

// The pages of a book in reading order, each as its PNG's bytes.
std::vector<std::string> FolderPages(const std::string& folder) {
  std::vector<std::string> names;
  boost::system::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    if (it->path().extension() == ".png") names.push_back(it->path().filename().string());
  }
  std::sort(names.begin(), names.end());
  std::vector<std::string> pages;
  for (const std::string& name : names) pages.push_back(ReadBytes(folder + "/" + name));
  return pages;
}

// A CBZ's pages: its images in archive order, which must be their names' order.
std::vector<std::string> CbzPages(const std::string& book) {
  std::vector<std::string> pages;
  std::string previous;
  archive* reader = archive_read_new();
  archive_read_support_format_zip(reader);
  if (archive_read_open_filename(reader, book.c_str(), 64 * 1024) == ARCHIVE_OK) {
    archive_entry* entry = nullptr;
    for (int status; (status = archive_read_next_header(reader, &entry)) == ARCHIVE_OK || status == ARCHIVE_WARN;) {
      const std::string name = archive_entry_pathname(entry);
      if (name.size() < 4 || name.compare(name.size() - 4, 4, ".png") != 0) continue;
      EXPECT_LT(previous, name) << book;
      previous = name;
      std::string bytes;
      char buffer[65536];
      la_ssize_t got;
      while ((got = archive_read_data(reader, buffer, sizeof buffer)) > 0) bytes.append(buffer, got);
      pages.push_back(bytes);
    }
  }
  archive_read_free(reader);
  return pages;
}

std::string Folded(std::string path) {
  // "pages/../images/x.png" -> "images/x.png"
  const std::size_t up = path.find("/../");
  if (up != std::string::npos) {
    const std::size_t start = path.rfind('/', up - 1);
    path.erase(start == std::string::npos ? 0 : start + 1, up + 4 - (start == std::string::npos ? 0 : start + 1));
  }
  return path;
}

// An EPUB's pages as a reader takes them: the spine's documents in order,
// each the image its <img> shows.
std::vector<std::string> EpubPages(const std::string& book, std::string& opf) {
  const std::map<std::string, std::string> entries = ArchiveEntries(book);
  const auto found = entries.find("OEBPS/content.opf");
  if (found == entries.end()) return {};
  opf = found->second;
  std::map<std::string, std::string> hrefs;
  const std::regex item("<item id=\"([^\"]+)\" href=\"([^\"]+)\"");
  for (std::sregex_iterator it(opf.begin(), opf.end(), item), end; it != end; ++it) {
    hrefs[(*it)[1]] = (*it)[2];
  }
  std::vector<std::string> pages;
  const std::regex itemref("<itemref idref=\"([^\"]+)\"");
  const std::regex image("<img src=\"([^\"]+)\"");
  for (std::sregex_iterator it(opf.begin(), opf.end(), itemref), end; it != end; ++it) {
    const std::string document = "OEBPS/" + hrefs[(*it)[1]];
    const auto markup = entries.find(document);
    if (markup == entries.end()) continue;
    std::smatch source;
    if (!std::regex_search(markup->second, source, image)) continue;
    const std::string folder = document.substr(0, document.rfind('/') + 1);
    const auto bytes = entries.find(Folded(folder + source[1].str()));
    if (bytes != entries.end()) pages.push_back(bytes->second);
  }
  return pages;
}

std::vector<std::string> Azw3Pages(const std::string& book, std::string& title) {
  const boost::property_tree::ptree read = ReadKf8(book, true);
  title = read.get<std::string>("title", "");
  std::vector<std::string> pages;
  for (const auto& page : read.get_child("spine")) pages.push_back(FromHex(page.second.get<std::string>("hex", "")));
  return pages;
}

using Pixels = cimg_library::CImg<unsigned char>;

Pixels PngPixels(const std::string& path) {
  Pixels image;
  image.load_png(path.c_str());
  return image;
}

// pdfimages writes a gray image as a PPM of three equal channels.
Pixels PnmPixels(const std::string& path) {
  Pixels image;
  image.load_pnm(path.c_str());
  if (image.spectrum() == 3 && image.get_channel(0) == image.get_channel(1) &&
      image.get_channel(0) == image.get_channel(2)) {
    return image.get_channel(0);
  }
  return image;
}

// The images of a PDF's pages, taken out by poppler's pdfimages as PGM (a
// gray page) or PPM files.
std::vector<std::string> PdfImageFiles(const std::string& book, const std::string& scratch) {
  fs::create_directories(scratch);
  const std::string command = "pdfimages '" + book + "' '" + scratch + "/page' 2>&1";
  const int status = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "pdfimages failed on " << book;
  std::vector<std::string> files;
  boost::system::error_code error;
  for (fs::directory_iterator it(scratch, error), end; !error && it != end; it.increment(error)) {
    files.push_back(it->path().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::string PdfTitle(const std::string& book) {
  const std::string info = CommandOutput("pdfinfo '" + book + "' 2>/dev/null");
  std::smatch title;
  static const std::regex line("(^|\n)Title: +([^\n]*)");
  return std::regex_search(info, title, line) ? title[2].str() : "";
}

int RunCli(const std::string& arguments, const std::string& log) {
  const int status = std::system(("'" VELLORA_CLI_PATH "' " + arguments + " >'" + log + "' 2>&1").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(CorpusArchives, EveryRealArchiveConvertsIntoEveryFormatWithItsPagesInOrderAndItsComicInfo) {
  const std::string shared = std::string(VELLORA_SOURCE_DIR) + "/../shared/corpus/archives";
  // The shared corpus is part of the test: without it this is a failure, not a pass.
  ASSERT_TRUE(fs::is_directory(shared)) << "the shared corpus is missing: " << shared;
  const std::string corpus = fs::canonical(shared).string();  // as the run names its sources
  const std::vector<CorpusBook> books = CorpusBooks();

  // The table covers the corpus exactly: a new file there must be described here.
  std::set<std::string> files;
  for (fs::directory_iterator it(corpus), end; it != end; ++it) {
    if (it->path().filename() != "SOURCES.tsv") files.insert(it->path().filename().string());
  }
  std::set<std::string> described;
  for (const CorpusBook& book : books) described.insert(book.file);
  ASSERT_EQ(files, described);

  test_support::TempFolder temp;
  // The reference: each archive's pages numbered in reading order in a
  // folder of their own, converted as folders; the PDFs beside them as they are.
  for (const CorpusBook& book : books) {
    if (!MakesABook(book)) continue;
    fs::create_directories(temp / "Reference");
    if (book.pdfPages > 0) {
      fs::create_symlink(corpus + "/" + book.file, temp / ("Reference/" + book.file));
      continue;
    }
    const std::string folder = temp / ("Reference/" + Stem(book.file));
    fs::create_directories(folder);
    const std::map<std::string, std::string> entries = ArchiveEntries(corpus + "/" + book.file);
    for (std::size_t position = 0; position < book.pages.size(); ++position) {
      const std::string& entry = book.pages[position];
      const auto found = entries.find(entry);
      ASSERT_NE(found, entries.end()) << book.file << ": " << entry;
      const std::string number = std::to_string(position + 1);
      test_support::WriteText(folder + "/" + std::string(4 - number.size(), '0') + number +
                                  entry.substr(entry.rfind('.')),
                              found->second);
    }
  }
  const std::string device = "--device kindle-5 -j 2 ";  // a 600 x 800 screen keeps the run short
  ASSERT_EQ(RunCli(device + "--all-image-types --format folder -o '" + temp / "ReferenceOut" + "' '" +
                       temp / "Reference" + "'",
                   temp / "reference.log"),
            0)
      << ReadBytes(temp / "reference.log");

  for (const char* formatName : {"folder", "cbz", "epub", "kepub", "azw3", "mobi", "pdf"}) {
    const std::string format = formatName;
    SCOPED_TRACE(format);
    const std::string output = temp / ("Out-" + format);
    // Pages that fail and sources without pages make the run's status 1.
    EXPECT_EQ(RunCli(device + "--format " + format + " -o '" + output + "' '" + corpus + "'", temp / "run.log"), 1)
        << ReadBytes(temp / "run.log");
    const std::string log = ReadBytes(temp / "run.log");
    for (const CorpusBook& book : books) {
      SCOPED_TRACE(book.file);
      const std::string stem = Stem(book.file);
      const std::string extension = format == "folder"  ? ""
                                    : format == "kepub" ? ".kepub.epub"
                                                                     : "." + format;
      const std::string made = output + "/" + stem + extension;
      if (!MakesABook(book)) {
        EXPECT_FALSE(fs::exists(made));
        const std::string said = book.pageFails ? corpus + "/" + book.file + " (" + book.pages[0] + ")"
                                                : corpus + "/" + book.file + ": it holds no page";
        EXPECT_NE(log.find(said), std::string::npos) << log;
        continue;
      }
      const std::vector<std::string> reference = FolderPages(temp / ("ReferenceOut/" + stem));
      ASSERT_EQ(reference.size(), book.pdfPages > 0 ? static_cast<std::size_t>(book.pdfPages) : book.pages.size());
      std::vector<std::string> pages;
      std::string title;
      if (format == "folder") {
        pages = FolderPages(made);
      } else if (format == "cbz") {
        pages = CbzPages(made);
        const std::string info = ArchiveEntries(made)["ComicInfo.xml"];
        EXPECT_NE(info.find("<Title>" + book.title + "</Title>"), std::string::npos) << info;
        if (!book.series.empty()) {
          EXPECT_NE(info.find("<Series>" + book.series + "</Series>"), std::string::npos) << info;
        }
        if (!book.number.empty()) {
          EXPECT_NE(info.find("<Number>" + book.number + "</Number>"), std::string::npos) << info;
        }
      } else if (format == "epub" || format == "kepub") {
        std::string opf;
        pages = EpubPages(made, opf);
        EXPECT_NE(opf.find("<dc:title>" + book.title + "</dc:title>"), std::string::npos) << opf;
        if (!book.series.empty()) {
          EXPECT_NE(opf.find("id=\"series\">" + book.series + "<"), std::string::npos) << opf;
        }
      } else if (format == "azw3") {
        pages = Azw3Pages(made, title);
        EXPECT_EQ(title, book.title);
      } else if (format == "mobi") {
        // The pages whole are the HD container's; both parts carry the title.
        const test_support::DualBook dual = test_support::ReadDualBook(ReadBytes(made));
        EXPECT_TRUE(dual.problems.empty()) << dual.problems.front();
        ASSERT_TRUE(dual.kf8);
        EXPECT_EQ(dual.kf7.fullName, book.title);
        EXPECT_EQ(dual.kf8->fullName, book.title);
        pages = test_support::ReadHdContainer(dual.pdb).images;
      } else {
        EXPECT_EQ(PdfTitle(made), book.title);
        const std::vector<std::string> images = PdfImageFiles(made, temp / ("images/" + stem));
        ASSERT_EQ(images.size(), reference.size());
        const std::string referenceFolder = temp / ("ReferenceOut/" + stem);
        for (std::size_t page = 0; page < images.size(); ++page) {
          const std::string number = std::to_string(page);
          const std::string name = "/" + std::string(6 - number.size(), '0') + number + ".png";
          EXPECT_TRUE(PnmPixels(images[page]) == PngPixels(referenceFolder + name)) << "page " << page + 1;
        }
        continue;
      }
      ASSERT_EQ(pages.size(), reference.size());
      for (std::size_t page = 0; page < pages.size(); ++page) {
        EXPECT_TRUE(pages[page] == reference[page]) << "page " << page + 1;
      }
    }
  }
}

}  // namespace
