// What both book formats promise about the file they write: the same bytes
// for the same input, and on failure a message naming the cause and no file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <functional>

#include "book/cbz_book.h"
#include "book/epub_book.h"
#include "book/png_size.h"
#include "tests/book/book_test_support.h"

namespace {

using BookWriter = std::function<void(const std::string&, const BookInfo&, const std::vector<BookPage>&)>;

struct Format {
  const char* name;
  BookWriter write;
};

void PrintTo(const Format& format, std::ostream* out) { *out << format.name; }

// Today as the date half of a zip entry's DOS time stamp.
unsigned long TodayDosDate() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  return static_cast<unsigned long>(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) |
                                    local.tm_mday);
}

class BookWritingTest : public ::testing::TestWithParam<Format> {
 protected:
  BookInfo Info() const {
    BookInfo info;
    info.title = "Same";
    info.rightToLeft = true;
    return info;
  }
  std::string ThrownBy(const std::string& path, const std::vector<BookPage>& pages) const {
    try {
      GetParam().write(path, Info(), pages);
    } catch (const std::runtime_error& e) {
      return e.what();
    }
    return "(nothing thrown)";
  }
};

TEST_P(BookWritingTest, SameInputGivesTheSameBytes) {
  TempFolder folder;
  const std::vector<BookPage> pages = ThreePages(folder);
  GetParam().write(folder / "first", Info(), pages);
  GetParam().write(folder / "second", Info(), pages);
  const std::string first = FileBytes(folder / "first");
  EXPECT_FALSE(first.empty());
  EXPECT_TRUE(first == FileBytes(folder / "second"));
  // Two writes a moment apart cannot tell a fixed date from the clock; a
  // rebuild tomorrow would. No entry may carry the day it was written.
  for (const ZipEntry& entry : ReadZip(folder / "first")) {
    EXPECT_NE(entry.dosDate >> 16, TodayDosDate()) << entry.name;
  }
}

TEST_P(BookWritingTest, FailureNamesTheCauseAndLeavesNoFile) {
  TempFolder folder;
  const std::vector<BookPage> pages = ThreePages(folder);

  const std::string inMissingFolder = folder / "no-such-folder/book";
  const std::string noFolder = ThrownBy(inMissingFolder, pages);
  EXPECT_NE(noFolder.find(inMissingFolder), std::string::npos) << noFolder;
  EXPECT_NE(noFolder.find("No such file or directory"), std::string::npos) << noFolder;

  std::vector<BookPage> withMissingPage = pages;
  withMissingPage[1].file = folder / "gone.png";
  const std::string noPage = ThrownBy(folder / "book", withMissingPage);
  EXPECT_NE(noPage.find(folder / "gone.png"), std::string::npos) << noPage;
  EXPECT_NE(noPage.find("No such file or directory"), std::string::npos) << noPage;
  EXPECT_FALSE(std::filesystem::exists(folder / "book"));

  // Somebody else's file under the name is neither overwritten nor removed.
  { std::ofstream(folder / "taken") << "keep me"; }
  const std::string taken = ThrownBy(folder / "taken", pages);
  EXPECT_NE(taken.find("File exists"), std::string::npos) << taken;
  EXPECT_EQ(FileBytes(folder / "taken"), "keep me");
}

// A disk that fills up halfway through the book: a file size limit makes the
// writes fail the same way, in a child process so the limit stays there.
TEST_P(BookWritingTest, WriteFailingHalfwayRemovesThePartialFile) {
  TempFolder folder;
  const std::vector<BookPage> pages = {WriteNoisePng(folder / "a.png", 64, 64, 1),
                                       WriteNoisePng(folder / "b.png", 64, 64, 2)};
  const std::string book = folder / "book";
  int channel[2];
  ASSERT_EQ(::pipe(channel), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(channel[0]);
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = 6000;  // past the first page, short of the second
    ::setrlimit(RLIMIT_FSIZE, &limit);
    const std::string message = ThrownBy(book, pages);
    (void)!::write(channel[1], message.data(), message.size());
    ::_exit(0);
  }
  ::close(channel[1]);
  std::string message;
  char buffer[512];
  ssize_t got;
  while ((got = ::read(channel[0], buffer, sizeof buffer)) > 0) message.append(buffer, got);
  ::close(channel[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_NE(message.find(book), std::string::npos) << message;
  EXPECT_NE(message.find("File too large"), std::string::npos) << message;
  EXPECT_FALSE(std::filesystem::exists(book));
}

INSTANTIATE_TEST_SUITE_P(Formats, BookWritingTest,
                         ::testing::Values(Format{"Cbz", WriteCbzBook}, Format{"Epub", WriteEpubBook}),
                         [](const ::testing::TestParamInfo<Format>& info) { return info.param.name; });

TEST(ReadPngSize, ReadsTheHeaderAndRefusesOtherFiles) {
  TempFolder folder;
  WriteNoisePng(folder / "page.png", 37, 23, 3);
  EXPECT_EQ(ReadPngSize(folder / "page.png"), std::make_pair(37, 23));
  { std::ofstream(folder / "text.png") << "not a picture"; }
  try {
    ReadPngSize(folder / "text.png");
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find(folder / "text.png"), std::string::npos) << e.what();
  }
}

}  // namespace
