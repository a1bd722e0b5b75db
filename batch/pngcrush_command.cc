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

bool IsNumber(const std::string& word) {
  return !word.empty() && word.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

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
