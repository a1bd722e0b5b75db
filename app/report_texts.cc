#include "app/report_texts.h"

#include <boost/format.hpp>

namespace {

using Kind = RunProblem::Kind;

struct Entry {
  const std::string& path;
  const std::string& reason;
};

std::string Plural(std::size_t count, const char* one, const char* many) {
  return (boost::format(count == 1 ? one : many) % count).str();
}

void AppendList(std::string& text, const std::string& heading, const std::vector<Entry>& entries,
                std::size_t maxListed) {
  if (entries.empty()) return;
  text += "\n\n" + heading;
  for (std::size_t i = 0; i < entries.size() && i < maxListed; ++i) {
    text += "\n" + entries[i].path + ": " + entries[i].reason;
  }
  if (entries.size() > maxListed) {
    text += (boost::format("\n... and %1% more.") % (entries.size() - maxListed)).str();
  }
}

std::vector<Entry> ProblemsOf(const RunSummary& summary, std::initializer_list<Kind> kinds) {
  std::vector<Entry> entries;
  for (const RunProblem& problem : summary.problems) {
    for (const Kind kind : kinds) {
      if (problem.kind == kind) entries.push_back({problem.path, problem.reason});
    }
  }
  return entries;
}

}  // namespace

std::optional<std::string> RunReportText(const RunSummary& summary, std::size_t maxListed) {
  if (!summary.HasProblems()) return std::nullopt;
  const int attempted = summary.pagesConverted + summary.pagesFailed;
  std::string text = (boost::format("The conversion is over: %1% of %2% pages converted.") %
                      summary.pagesConverted % attempted)
                         .str();

  const auto failed = ProblemsOf(summary, {Kind::PageFailed});
  AppendList(text, Plural(failed.size(), "%1% page could not be converted:",
                          "%1% pages could not be converted:"),
             failed, maxListed);
  const auto skipped = ProblemsOf(summary, {Kind::FolderSkipped});
  AppendList(text, Plural(skipped.size(), "%1% folder was skipped:", "%1% folders were skipped:"),
             skipped, maxListed);
  const auto notCrushed = ProblemsOf(summary, {Kind::CrushFailed});
  AppendList(text, Plural(notCrushed.size(), "%1% page could not be shrunk by pngcrush:",
                          "%1% pages could not be shrunk by pngcrush:"),
             notCrushed, maxListed);
  const auto other =
      ProblemsOf(summary, {Kind::KindleFilesFailed, Kind::ScratchNotRemoved, Kind::RunAborted});
  AppendList(text, "Other problems:", other, maxListed);

  if (summary.stopped) text += "\n\nThe conversion was stopped before the end.";
  return text;
}

std::optional<std::string> ScanReportText(const std::vector<SkippedFolder>& skipped,
                                          std::size_t maxListed) {
  if (skipped.empty()) return std::nullopt;
  std::vector<Entry> entries;
  for (const SkippedFolder& folder : skipped) entries.push_back({folder.path, folder.reason});
  std::string text;
  AppendList(text, Plural(skipped.size(), "%1% folder could not be read and is left out:",
                          "%1% folders could not be read and are left out:"),
             entries, maxListed);
  return text.substr(2);  // no blank lines before the first heading
}
