#include "batch/pngcrush_command.h"

#include <glib.h>

#include "batch/folder_paths.h"
#include "platform/program_location.h"

std::string LocatePngcrush(const std::string& programFolder) {
  if (!programFolder.empty()) {
    const std::string beside = JoinPath(programFolder, kPngcrushName);
    if (IsExecutableFile(beside)) return beside;
  }
  return FindProgramOnPath(kPngcrushName);
}

namespace {

bool StartsWith(const std::string& text, const std::string& start) {
  return text.compare(0, start.size(), start) == 0;
}

// pngcrush's account of its work, which it writes whether it went well or not.
bool IsProgressLine(const std::string& line) {
  for (const char* start : {"Recompressing IDAT chunks", "Total length of data found",
                            "Best pngcrush method", "CPU time", "IDAT length with method",
                            "Recompressing"}) {
    if (StartsWith(line, start)) return true;
  }
  // The name of the file it turns to: a path ending in ':'.
  return line.back() == ':' && line.find(' ') == std::string::npos;
}

bool IsNumber(const std::string& word) {
  return !word.empty() && word.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

std::string PngcrushComplaint(const std::string& errorOutput,
                              const std::vector<std::string>& hiddenFolders) {
  std::string complaint;
  std::size_t start = 0;
  while (start < errorOutput.size()) {
    std::size_t end = errorOutput.find('\n', start);
    if (end == std::string::npos) end = errorOutput.size();
    std::string line = errorOutput.substr(start, end - start);
    start = end + 1;
    const std::size_t first = line.find_first_not_of(" \t\r");
    const std::size_t last = line.find_last_not_of(" \t\r");
    if (first == std::string::npos) continue;
    line = line.substr(first, last - first + 1);
    if (IsProgressLine(line)) continue;
    bool hidden = false;
    for (const std::string& folder : hiddenFolders) {
      hidden = hidden || (!folder.empty() && line.find(folder + "/") != std::string::npos);
    }
    if (hidden || complaint.find(line) != std::string::npos) continue;  // said once per file
    const bool runsOn = !complaint.empty() && complaint.back() == ':';
    complaint += (complaint.empty() ? "" : runsOn ? " " : "; ") + line;
  }
  return complaint;
}

CrusherWords SplitCrusherOptions(const std::string& crusherOptions) {
  CrusherWords result;
  gint count = 0;
  gchar** words = nullptr;
  GError* error = nullptr;
  if (!g_shell_parse_argv(crusherOptions.c_str(), &count, &words, &error)) {
    // GLib calls a text of blanks an error; for options it is just none.
    if (!g_error_matches(error, G_SHELL_ERROR, G_SHELL_ERROR_EMPTY_STRING)) {
      result.error = error->message;
    }
    g_error_free(error);
    return result;
  }
  for (gint i = 0; i < count; ++i) {
    const std::string word = words[i];
    if (word == "-plte_len") {
      if (i + 1 < count && IsNumber(words[i + 1])) ++i;
      continue;
    }
    result.words.push_back(word);
  }
  g_strfreev(words);
  return result;
}
