#include "app/report_texts.h"

#include <boost/format.hpp>

#include "batch/printable_text.h"
#include "batch/run_verdict.h"

namespace {

std::string Plural(std::size_t count, const char* one, const char* many) {
  return (boost::format(count == 1 ? one : many) % count).str();
}

std::string RunHeading(const RunSummary& summary, RunVerdict verdict) {
  if (verdict == RunVerdict::kNothingToConvert) {
    return "The conversion is over: the checked folders hold no pages to convert.";
  }
  // Every page the run was to do, as the command line's summary counts them:
  // a full disk leaves pages neither converted nor failed.
  const int due = summary.pagesConverted + summary.pagesFailed + summary.pagesNotConverted;
  std::string heading = (boost::format("The conversion is over: %1% of %2% pages converted.") %
                         summary.pagesConverted % due)
                            .str();
  if (summary.outputFull) {
    heading += "\nThe output file system is full: the run stopped after the pages in flight.";
  }
  if (summary.pagesNotConverted > 0) {
    heading += (boost::format("\nPages not converted: %1%%2%.") % summary.pagesNotConverted %
                (summary.stopped || summary.outputFull ? " (the run stopped first)" : ""))
                   .str();
  }
  return heading;
}

}  // namespace

std::string ReportGroupsText(const std::vector<ReportGroup>& groups, std::size_t maxListed) {
  std::string text;
  for (const ReportGroup& group : groups) {
    text += "\n\n" + group.heading;
    for (std::size_t i = 0; i < group.lines.size() && i < maxListed; ++i) {
      text += "\n" + group.lines[i];
    }
    if (group.lines.size() > maxListed) {
      text += (boost::format("\n... and %1% more.") % (group.lines.size() - maxListed)).str();
    }
  }
  return text;
}

std::optional<std::string> RunEndText(const RunSummary& summary,
                                      const std::vector<SkippedFolder>& scanSkipped, bool closing,
                                      std::size_t maxListed) {
  if (closing) return std::nullopt;
  const RunVerdict verdict = VerdictOf(summary);
  switch (verdict) {
    case RunVerdict::kClean:
      return std::nullopt;
    case RunVerdict::kStopped:
      if (auto crushing = StoppedCrushingText(summary)) return crushing;
      return std::string("The conversion was stopped.");
    case RunVerdict::kWarningsOnly:
    case RunVerdict::kProblems:
    case RunVerdict::kNothingToConvert:
      break;
  }
  return RunHeading(summary, verdict) +
         ReportGroupsText(GroupRunProblems(summary, scanSkipped), maxListed);
}

std::optional<std::string> BooksWrittenText(int books, const std::string& outputRoot) {
  if (books <= 0) return std::nullopt;
  return Plural(static_cast<std::size_t>(books), "%1% book written to ", "%1% books written to ") +
         PrintableText(outputRoot) + ".";
}

std::optional<std::string> StoppedCrushingText(const RunSummary& summary) {
  if (summary.pagesNotCrushed <= 0) return std::nullopt;
  return (boost::format("The conversion was stopped while crushing.\n"
                        "Pages crushed: %1% (%2% kept unshrunk): the books hold those as "
                        "converted, only larger.") %
          summary.pagesCrushed % summary.pagesNotCrushed)
      .str();
}

std::optional<std::string> ScanReportText(const std::vector<SkippedFolder>& skipped,
                                          std::size_t maxListed) {
  if (skipped.empty()) return std::nullopt;
  ReportGroup group{Plural(skipped.size(), "%1% folder could not be read and is left out:",
                           "%1% folders could not be read and are left out:"),
                    {}};
  for (const SkippedFolder& folder : skipped) {
    group.lines.push_back(PrintableText(folder.path) + ": " + PrintableText(folder.reason));
  }
  return ReportGroupsText({group}, maxListed).substr(2);  // no blank lines before the heading
}
