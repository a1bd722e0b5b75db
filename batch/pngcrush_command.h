#ifndef VELLORA_BATCH_PNGCRUSH_COMMAND_H
#define VELLORA_BATCH_PNGCRUSH_COMMAND_H

#include <optional>
#include <string>
#include <vector>

// The outside program that shrinks finished pages, and the words it is given.

// The program's file name.
inline constexpr const char kPngcrushName[] = "pngcrush";

// Where pngcrush is: beside the program first (`programFolder`), then in the
// folders of PATH. Empty when neither has it.
std::string LocatePngcrush(const std::string& programFolder);

// The `crusherOptions` text split into words by the shell's quoting rules
// ('...', "...", backslash) with nothing else done: no variables, no
// wildcards, no commands; an empty text gives no words. "-plte_len" and the
// number after it are left out: the option only ever trimmed palettes, and
// pages are gray without one, but pngcrush 1.8 no longer knows it, skips it,
// and then misreads the words after it so that every page goes into a
// folder called "-d" in its working folder. The setting keeps its text; only
// pngcrush does not get it.
struct CrusherWords {
  std::vector<std::string> words;
  std::optional<std::string> error;  // unbalanced quotes and the like
};
CrusherWords SplitCrusherOptions(const std::string& crusherOptions);

#endif
