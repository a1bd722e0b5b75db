#ifndef VELLORA_SETTINGS_COLOR_TABLE_H
#define VELLORA_SETTINGS_COLOR_TABLE_H

#include <optional>
#include <string>
#include <vector>

// The colour table is how `targetPixels` travels as text: comma-separated
// hexadecimal gray colours such as "000000,111111,...,FFFFFF".

// Stands in for a settings file that has no colour table; names the
// default 16 levels.
inline constexpr const char kDefaultColorTableText[] =
    "000000,111111,222222,333333,444444,555555,666666,777777,"
    "888888,999999,aaaaaa,bbbbbb,cccccc,dddddd,eeeeee,ffffff";

// Replaces `levels` with one level per comma-separated entry of `text`,
// sorted ascending, duplicates kept. Adjacent commas give an empty entry, so
// the result never is empty. An entry is read as hexadecimal after leading
// white space and an optional '#', up to the first character that is no hex
// digit, and gives the low 8 bits of that number (its last two hex digits):
// "a1b2c3" is 195, " 808080" and "#808080" are 128. An entry that starts
// with no hex digit ("", "xyz", "-1", "x10") gives 0; a number of any
// length, even one beyond 32 bits, still gives its last two digits.
void ParseColorTable(const std::string& text, std::vector<int>& levels);

// Why `text` is no usable colour table, or nothing when it is one: every
// entry must be a hexadecimal number (white space around it and a leading
// '#' allowed), and they must name at least two different gray levels.
// ParseColorTable reads anything; every reader of a table the user gave (the
// settings file, --set, the settings dialog) asks this first, so that a typo
// ("zzz" reads as level 0) or a one-level table does not turn every page
// black.
std::optional<std::string> ColorTableProblem(const std::string& text);

// The settings file's form of `levels`, in list order: each level as the
// six hex digits of its gray colour (level 17 is 111111), joined by ",";
// the first entry in lower case, every later one in upper case. Only a
// level's low 8 bits count, as with every gray value.
std::string ColorTableText(const std::vector<int>& levels);

#endif
