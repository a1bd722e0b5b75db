// What the command line says of its book formats and what a device does to
// the settings, held to the tables they come from and to the README.
#include <sys/wait.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../batch/batch_test_support.h"
#include "settings/book_formats.h"

namespace {

namespace fs = boost::filesystem;
using test_support::ReadBytes;
using test_support::TempFolder;

struct Ran {
  int status = -1;
  std::string out;
  std::string err;
};

// vellora-cli with `arguments` (already quoted for the shell), run in `folder`.
Ran RunCli(const TempFolder& folder, const std::string& arguments) {
  const std::string command = "cd '" + folder.Path() + "' && '" VELLORA_CLI_PATH "' " + arguments +
                              " >out.txt 2>err.txt";
  const int status = std::system(command.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadBytes(folder / "out.txt"),
          ReadBytes(folder / "err.txt")};
}

std::vector<std::string> FirstWords(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string word;
    if (fields >> word) words.push_back(word);
  }
  return words;
}

// The README's line that starts with `start`, or "".
std::string ReadmeLine(const std::string& start) {
  std::istringstream lines(ReadBytes(std::string(VELLORA_SOURCE_DIR) + "/README.md"));
  for (std::string line; std::getline(lines, line);) {
    if (line.compare(0, start.size(), start) == 0) return line;
  }
  return "";
}

TEST(FormatsCli, ListsExactlyTheFormatsFormatTakes) {
  TempFolder folder;
  const Ran list = RunCli(folder, "--list-formats");
  ASSERT_EQ(list.status, 0) << list.err;
  EXPECT_EQ(list.out, FormatListText());
  const std::vector<std::string> ids = FirstWords(list.out);
  ASSERT_EQ(ids.size(), BookFormats().size() + 1);
  for (const std::string& id : ids) {
    const Ran saved = RunCli(folder, "--format " + id + " --save-settings -");
    EXPECT_EQ(saved.status, 0) << id << ": " << saved.err;
  }
  for (const char* refused : {"lit", "EPUB", "kepub.epub"}) {
    const Ran saved = RunCli(folder, std::string("--format ") + refused + " --save-settings -");
    EXPECT_EQ(saved.status, 2) << refused;
    EXPECT_NE(saved.err.find(FormatChoicesText("or")), std::string::npos) << saved.err;
  }
}

// The README's option row names the words --format takes, in the order
// --list-formats gives them, and its settings row each of them.
TEST(FormatsCli, TheReadmeNamesTheFormatsTheProgramLists) {
  TempFolder folder;
  const Ran list = RunCli(folder, "--list-formats");
  ASSERT_EQ(list.status, 0) << list.err;
  const std::vector<std::string> ids = FirstWords(list.out);

  const std::string start = "| `--format ";
  const std::string option = ReadmeLine(start);
  ASSERT_NE(option, "") << "README.md has no --format row";
  const std::string words = option.substr(start.size(), option.find('`', start.size()) - start.size());
  std::vector<std::string> readme;
  for (std::size_t at = 0;;) {
    const std::size_t bar = words.find("\\|", at);
    readme.push_back(words.substr(at, bar == std::string::npos ? std::string::npos : bar - at));
    if (bar == std::string::npos) break;
    at = bar + 2;
  }
  EXPECT_EQ(readme, ids) << option;

  const std::string setting = ReadmeLine("| `output.format` |");
  ASSERT_NE(setting, "") << "README.md has no output.format row";
  for (const std::string& id : ids) {
    EXPECT_NE(setting.find("`" + id + "`"), std::string::npos) << id << " in " << setting;
  }
  EXPECT_NE(ReadmeLine("| `--list-formats` |"), "");
}

// The manual page's --format entry names the same words in the same order.
TEST(FormatsCli, TheManualPageNamesTheFormatsTheProgramLists) {
  TempFolder folder;
  const Ran list = RunCli(folder, "--list-formats");
  ASSERT_EQ(list.status, 0) << list.err;
  std::istringstream lines(ReadBytes(std::string(VELLORA_SOURCE_DIR) + "/packaging/man/vellora-cli.1"));
  const std::string start = ".BR \\-\\-format \"";
  std::string entry;
  for (std::string line; std::getline(lines, line);) {
    if (line.compare(0, start.size(), start) == 0) entry = line;
  }
  ASSERT_NE(entry, "") << "no --format entry";
  std::vector<std::string> words;
  for (std::size_t at = entry.find("\\fB"); at != std::string::npos; at = entry.find("\\fB", at)) {
    at += 3;
    words.push_back(entry.substr(at, entry.find("\\fR", at) - at));
  }
  EXPECT_EQ(words, FirstWords(list.out)) << entry;
}

// A colour page that stays colour only where colour is asked for.
void WriteColourPage(const std::string& path) {
  fs::create_directories(fs::path(path).parent_path());
  VImage page(40, 60, 1, 3, 0);
  cimg_forXY(page, x, y) {
    page(x, y, 0, 0) = static_cast<unsigned char>(x * 6);
    page(x, y, 0, 1) = static_cast<unsigned char>(255 - y * 4);
    page(x, y, 0, 2) = static_cast<unsigned char>((x * y) % 256);
  }
  page.save_png(path.c_str());
}

// The colour type in the header of the one page the run wrote under `root`.
int ColourTypeOfPageIn(const std::string& root) {
  int pages = 0;
  int colourType = -1;
  for (fs::recursive_directory_iterator it(root), end; it != end; ++it) {
    if (it->path().extension() != ".png") continue;
    ++pages;
    const std::string bytes = ReadBytes(it->path().string());
    if (bytes.size() > 25) colourType = static_cast<unsigned char>(bytes[25]);
  }
  EXPECT_EQ(pages, 1) << root;
  return colourType;
}

// A settings file saved after a colour device keeps colour pictures on; a
// black-and-white device named on the command line takes that away again,
// as choosing it in the window does. An explicit --set still wins.
TEST(DeviceCli, AGrayDeviceTakesAwayTheColourOfAColourDevicesFile) {
  TempFolder folder;
  WriteColourPage(folder / "S/p1.png");
  const Ran saved = RunCli(folder, "--device kindle-colorsoft --save-settings colour.ini");
  ASSERT_EQ(saved.status, 0) << saved.err;
  ASSERT_NE(ReadBytes(folder / "colour.ini").find("keepColorPictures=true\r\n"), std::string::npos);

  const Ran gray = RunCli(folder, "-s colour.ini --device kindle-oasis-2 --save-settings -");
  ASSERT_EQ(gray.status, 0) << gray.err;
  EXPECT_NE(gray.out.find("keepColorPictures=false\r\n"), std::string::npos) << gray.out;
  EXPECT_NE(gray.out.find("device=kindle-oasis-2\r\n"), std::string::npos) << gray.out;

  struct Case {
    const char* arguments;
    const char* output;
    int colourType;
  };
  const Case cases[] = {
      {"", "AsSaved", 2},
      {"--device kindle-oasis-2", "Gray", 0},
      {"--device kindle-oasis-2 --set Color.keepColorPictures=true", "SetAfter", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    const Ran run = RunCli(folder, std::string("-s colour.ini ") + c.arguments + " -o " + c.output + " S");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ColourTypeOfPageIn(folder / c.output), c.colourType);
  }
}

}  // namespace
