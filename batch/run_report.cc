#include "batch/run_report.h"

#include <initializer_list>

#include <boost/format.hpp>

namespace {

using Kind = RunProblem::Kind;

std::string Plural(std::size_t count, const char* one, const char* many) {
  return (boost::format(count == 1 ? one : many) % count).str();
}

std::vector<std::string> LinesOf(const RunSummary& summary, std::initializer_list<Kind> kinds) {
  std::vector<std::string> lines;
  for (const RunProblem& problem : summary.problems) {
    for (const Kind kind : kinds) {
      if (problem.kind == kind) lines.push_back(problem.path + ": " + problem.reason);
    }
  }
  return lines;
}

void AddGroup(std::vector<ReportGroup>& groups, std::vector<std::string> lines, const char* one,
              const char* many) {
  if (lines.empty()) return;
  groups.push_back({Plural(lines.size(), one, many), std::move(lines)});
}

}  // namespace

std::vector<ReportGroup> GroupRunProblems(const RunSummary& summary,
                                          const std::vector<SkippedFolder>& scanSkipped,
                                          const std::vector<SkippedFolder>& scanWarnings) {
  std::vector<ReportGroup> groups;
  AddGroup(groups, LinesOf(summary, {Kind::OutputFull}), "The output file system is full:",
           "The output file system is full:");
  AddGroup(groups, LinesOf(summary, {Kind::PageFailed}), "%1% page could not be converted:",
           "%1% pages could not be converted:");
  std::vector<std::string> skipped;
  for (const SkippedFolder& folder : scanSkipped) skipped.push_back(folder.path + ": " + folder.reason);
  for (std::string& line : LinesOf(summary, {Kind::FolderSkipped})) skipped.push_back(std::move(line));
  AddGroup(groups, std::move(skipped), "%1% folder was skipped:", "%1% folders were skipped:");
  AddGroup(groups, LinesOf(summary, {Kind::CrushFailed}),
           "%1% page could not be shrunk by pngcrush and is kept unshrunk:",
           "%1% pages could not be shrunk by pngcrush and are kept unshrunk:");
  std::vector<std::string> warnings;
  for (const SkippedFolder& folder : scanWarnings) warnings.push_back(folder.path + ": " + folder.reason);
  for (std::string& line : LinesOf(summary, {Kind::PageWarning, Kind::FolderWarning})) {
    warnings.push_back(std::move(line));
  }
  AddGroup(groups, std::move(warnings), "%1% warning:", "%1% warnings:");
  AddGroup(groups, LinesOf(summary, {Kind::NotPages}),
           "%1% folder holds files that look like images but are not pages:",
           "%1% folders hold files that look like images but are not pages:");
  AddGroup(groups, LinesOf(summary, {Kind::KindleFilesFailed, Kind::ScratchNotRemoved,
                                     Kind::RunAborted}),
           "Other problems:", "Other problems:");
  return groups;
}
