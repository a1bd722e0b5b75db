#include "batch/run_report.h"

#include <array>
#include <set>

#include <boost/format.hpp>

#include "batch/printable_text.h"

// A kind left out of the switch below would drop its problems from every
// report without a word: make that a build error, not a warning.
#pragma GCC diagnostic error "-Wswitch"

namespace {

using Kind = RunProblem::Kind;

// The groups in the order they are shown.
enum class Group {
  kOutputFull,
  kPageFailed,
  kFolderSkipped,
  kCrushFailed,
  kWarnings,
  kNotPages,
  kBookKept,
  kBookRenamed,
  kStaleBook,
  kOther,
  kCount,
};

Group GroupOf(Kind kind) {
  switch (kind) {
    case Kind::OutputFull: return Group::kOutputFull;
    case Kind::PageFailed: return Group::kPageFailed;
    case Kind::BookSkipped: return Group::kFolderSkipped;
    case Kind::CrushFailed: return Group::kCrushFailed;
    case Kind::PageWarning:
    case Kind::FolderWarning: return Group::kWarnings;
    case Kind::NotPages: return Group::kNotPages;
    case Kind::BookKept: return Group::kBookKept;
    case Kind::BookRenamed: return Group::kBookRenamed;
    case Kind::StaleBook: return Group::kStaleBook;
    case Kind::KindleFilesFailed:
    case Kind::ScratchNotRemoved:
    case Kind::RunAborted:
    case Kind::RecordProblem: return Group::kOther;
  }
  return Group::kOther;  // a value outside the enumeration: still shown
}

struct Heading {
  const char* one;
  const char* many;
};

// Indexed by Group. A heading without "%1%" gives no count.
constexpr std::array<Heading, static_cast<std::size_t>(Group::kCount)> kHeadings = {{
    {"The output file system is full:", "The output file system is full:"},
    {"%1% page could not be converted:", "%1% pages could not be converted:"},
    {"%1% folder was skipped:", "%1% folders were skipped:"},
    {"%1% page could not be shrunk by pngcrush and is kept unshrunk:",
     "%1% pages could not be shrunk by pngcrush and are kept unshrunk:"},
    {"%1% warning:", "%1% warnings:"},
    {"%1% folder holds files that look like images but are not pages:",
     "%1% folders hold files that look like images but are not pages:"},
    {"%1% book was kept as it was:", "%1% books were kept as they were:"},
    {"%1% book was written under another name:", "%1% books were written under other names:"},
    {"%1% book no longer has a source:", "%1% books no longer have a source:"},
    {"Other problems:", "Other problems:"},
}};

std::string HeadingText(const Heading& heading, std::size_t count) {
  boost::format format(count == 1 ? heading.one : heading.many);
  format.exceptions(boost::io::all_error_bits ^ boost::io::too_many_args_bit);
  return (format % count).str();
}

std::string Line(const std::string& path, const std::string& reason) {
  return PrintableText(path) + ": " + PrintableText(reason);
}

}  // namespace

std::vector<ReportGroup> GroupRunProblems(const RunSummary& summary,
                                          const std::vector<SkippedFolder>& scanSkipped,
                                          const std::vector<SkippedFolder>& scanWarnings) {
  std::array<std::vector<std::string>, static_cast<std::size_t>(Group::kCount)> lines;
  auto linesOf = [&lines](Group group) -> std::vector<std::string>& {
    return lines[static_cast<std::size_t>(group)];
  };
  // The scan's findings come before the run's.
  for (const SkippedFolder& folder : scanSkipped) {
    linesOf(Group::kFolderSkipped).push_back(Line(folder.path, folder.reason));
  }
  for (const SkippedFolder& folder : scanWarnings) {
    linesOf(Group::kWarnings).push_back(Line(folder.path, folder.reason));
  }
  // A folder or archive may have many files that are not pages, one line
  // each; its heading counts the folders.
  std::set<std::string> foldersWithNotPages;
  for (const RunProblem& problem : summary.problems) {
    linesOf(GroupOf(problem.kind)).push_back(Line(problem.path, problem.reason));
    if (GroupOf(problem.kind) == Group::kNotPages) foldersWithNotPages.insert(problem.path);
  }
  std::vector<ReportGroup> groups;
  for (std::size_t group = 0; group < lines.size(); ++group) {
    if (lines[group].empty()) continue;
    const std::size_t count = group == static_cast<std::size_t>(Group::kNotPages)
                                  ? foldersWithNotPages.size()
                                  : lines[group].size();
    groups.push_back({HeadingText(kHeadings[group], count), std::move(lines[group])});
  }
  return groups;
}
