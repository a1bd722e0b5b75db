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

// What pngcrush complained of in its error output, its lines joined with
// "; ": its report of each file it works on ("Recompressing IDAT chunks in
// ...", the file's name, "Total length of data ...", "Best pngcrush method
// ...") and its timing line say nothing of what went wrong and are left
// out, and so are lines naming a path under one of `hiddenFolders` (which
// only say which file it was at). A line ending in ':' runs on into the
// next. Empty when nothing else is there.
std::string PngcrushComplaint(const std::string& errorOutput,
                              const std::vector<std::string>& hiddenFolders = {});

#endif
