#include "cli/progress_format.h"

#include <algorithm>

#include <boost/format.hpp>

std::string FormatDuration(double seconds) {
  const long whole = seconds > 0 ? static_cast<long>(seconds) : 0;
  const long hours = whole / 3600;
  const long minutes = whole / 60 % 60;
  const long rest = whole % 60;
  if (hours > 0) return (boost::format("%d:%02d:%02d") % hours % minutes % rest).str();
  return (boost::format("%d:%02d") % minutes % rest).str();
}

std::string FormatProgressBar(const ProgressSnapshot& progress, int columns) {
  const double rate = progress.elapsedSeconds > 0 ? progress.done / progress.elapsedSeconds : 0;
  const int left = std::max(progress.total - progress.done, 0);
  const std::string timeLeft =
      progress.done > 0 && rate > 0 ? FormatDuration(left / rate) : std::string("--:--");
  const std::string counts = (boost::format("  %1%/%2% pages  %3$.1f pages/s  %4% left") %
                              progress.done % progress.total % rate % timeLeft)
                                 .str();

  constexpr int kMaxBar = 40;
  const int room = columns - 1 - static_cast<int>(counts.size()) - 2;
  if (room < 5) return counts.substr(2, static_cast<size_t>(std::max(columns - 1, 0)));
  const int width = std::min(room, kMaxBar);
  const int filled =
      progress.total > 0 ? static_cast<int>(static_cast<long long>(width) *
                                            std::min(progress.done, progress.total) /
                                            progress.total)
                         : 0;
  return "[" + std::string(static_cast<size_t>(filled), '#') +
         std::string(static_cast<size_t>(width - filled), '.') + "]" + counts;
}

std::string FormatProgressLine(const ProgressSnapshot& progress) {
  return (boost::format("Processed: %1%/%2% pages") % progress.done % progress.total).str();
}
