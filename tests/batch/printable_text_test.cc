#include <gtest/gtest.h>

#include "batch/printable_text.h"

namespace {

struct PrintableCase {
  const char* name;
  std::string text;
  std::string shown;
};

TEST(PrintableTextTest, EscapesControlsAndBrokenUtf8AndKeepsTheRest) {
  const PrintableCase cases[] = {
      {"plain", "Vol 1/p-01.png", "Vol 1/p-01.png"},
      {"multibyte text", "\xc3\x9c\x62\x65r/\xe6\xbc\xab\xe7\x94\xbb \xf0\x9f\x93\x96",
       "\xc3\x9c\x62\x65r/\xe6\xbc\xab\xe7\x94\xbb \xf0\x9f\x93\x96"},
      {"terminal escape", "\x1b]0;owned\x07\x1b[2J.png", "\\x1b]0;owned\\x07\\x1b[2J.png"},
      {"line ends and tabs", "a\nb\rc\td", "a\\x0ab\\x0dc\\x09d"},
      {"DEL", "a\x7f", "a\\x7f"},
      {"C1 control (CSI)", "a\xc2\x9b" "31m", "a\\u009b31m"},
      {"first printable after C1", "\xc2\xa0", "\xc2\xa0"},
      {"invalid byte", "a\xff" "b", "a\\xffb"},
      {"lone continuation byte", "\x80", "\\x80"},
      {"overlong slash", "\xc0\xaf", "\\xc0\\xaf"},
      {"cut off at the end", "a\xe6\xbc", "a\\xe6\\xbc"},
      {"surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
      {"embedded NUL", std::string("a\0b", 3), "a\\x00b"},
  };
  for (const PrintableCase& c : cases) {
    EXPECT_EQ(PrintableText(c.text), c.shown) << c.name;
  }
}

}  // namespace
