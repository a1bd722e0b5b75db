#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "../batch/batch_test_support.h"
#include "disk/disk_tools.h"

namespace {

namespace fs = boost::filesystem;
using test_support::ReadBytes;
using test_support::TempFolder;
using test_support::WriteText;

// A PDF of two JPEG pages and two lossless ones (gray and RGB), converted
// into a PDF book: the lossless pages reach the converter as qpdf decoded
// them and the webtoon's cuts as they were cut, and the PDF writer takes
// the converted pages as the PNG writer laid them out. The books are the
// bytes the program wrote when every such page went through a PNG file in
// memory and the PDF writer read each page's PNG again (with qpdf 11.3,
// Debian 12's).
TEST(DecodedPagesCli, PdfBooksOfAPdfAreTheBytesTheyWere) {
  struct Case {
    const char* options;
    const char* sha256;
    std::uint64_t size;
  };
  const Case cases[] = {
      {"", "7fe14dadd427978f60e0dea05849bf548620e465e3758f735bfab95e2246d382", 29932},
      {"--webtoon", "cd62371ad92846b386f498f26b8190a8cb59f92cef5e7bd1d2b77ae8543d7fe8", 14692},
      {"--png-bits 4", "e916a5296de93b2706c3e1aa2222cb5127526e4637287a83923a25b30b4bd10c", 21275},
      {"--device kobo-libra-colour --set output.deviceWidth=300 --set output.deviceHeight=400",
       "a039a47a0aca9a315dacea53fb41a61d3882d604729b61b084048cc4ced0ec34", 57396}};
  TempFolder temp;
  fs::create_directories(temp / "Tree");
  fs::copy_file(std::string(VELLORA_SOURCE_DIR) + "/tests/source/data/jpeg-and-png-pages.pdf",
                temp / "Tree/Pages.pdf");
  WriteText(temp / "small.ini", "[output]\ndeviceWidth=300\ndeviceHeight=400\n");
  int run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    const std::string output = "Out" + std::to_string(++run);
    const std::string command = "cd '" + temp.Path() + "' && '" VELLORA_CLI_PATH
                                "' -s small.ini --format pdf " + c.options + " -o " + output +
                                " Tree >out.txt 2>err.txt";
    ASSERT_EQ(std::system(command.c_str()), 0) << ReadBytes(temp / "err.txt");
    const FileDigest digest = DigestOf(ReadBytes(temp / (output + "/Pages.pdf")));
    EXPECT_EQ(digest.size, c.size);
    EXPECT_EQ(digest.sha256, c.sha256);
  }
}

}  // namespace
