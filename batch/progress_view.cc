#include "batch/progress_view.h"

#include <boost/format.hpp>

ProgressView MakeProgressView(int processedCount, int imageCount, bool usePngcrush) {
  ProgressView view;
  view.barPosition = processedCount;
  view.shownDone = usePngcrush ? processedCount / 2 : processedCount;
  view.total = imageCount;
  view.label = (boost::format("%1%/%2%") % view.shownDone % imageCount).str();
  return view;
}

int ProgressRange(int imageCount, bool usePngcrush) {
  return usePngcrush ? 2 * imageCount : imageCount;
}
