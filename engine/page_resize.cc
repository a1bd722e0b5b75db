#include "engine/page_resize.h"

#include "engine/average_resize.h"
#include "engine/lanczos_resize.h"
#include "engine/page_rotation.h"

namespace {

// CImg enlarges with Lanczos proper, except a page one sample wide or high,
// which it hands to its nearest-neighbour code.
bool EnlargesByLanczos(const VImage& page, int width, int height, int interpolation) {
  return interpolation == 6 && !page.is_empty() && page.depth() == 1 && width >= page.width() &&
         height >= page.height() && (width > page.width() || height > page.height()) &&
         page.width() > 1 && page.height() > 1;
}

// CImg reduces with a moving average for both interpolation 2 and 6.
bool ReducesByAveraging(const VImage& page, int width, int height, int interpolation) {
  return !page.is_empty() && page.depth() == 1 && width >= 1 && height >= 1 &&
         width <= page.width() && height <= page.height() &&
         (interpolation == 2 || interpolation == 6);
}

}  // namespace

void ResizePage(VImage& page, int width, int height, int interpolation) {
  if (EnlargesByLanczos(page, width, height, interpolation)) {
    if (width > page.width()) {
      VImage wider(width, page.height(), 1, page.spectrum());
      LanczosAlongRows(page, wider);
      wider.move_to(page);
    }
    if (height > page.height()) {
      VImage taller(width, height, 1, page.spectrum());
      LanczosAlongColumns(page, taller);
      taller.move_to(page);
    }
  } else if (ReducesByAveraging(page, width, height, interpolation)) {
    if (width < page.width()) {
      VImage narrower(width, page.height(), 1, page.spectrum());
      AverageAlongRows(page, narrower);
      narrower.move_to(page);
    }
    if (height < page.height()) {
      VImage shorter(width, height, 1, page.spectrum());
      AverageAlongColumns(page, shorter);
      shorter.move_to(page);
    }
  } else {
    page.resize(width, height, 1, -100, interpolation, 0, 0, 0, 0, 0);
  }
}

void TurnAndResizePage(VImage& page, int width, int height, int interpolation) {
  // The turned page is page.height() wide and page.width() high.
  if (!ReducesByAveraging(page, height, width, interpolation)) {
    RotateCounterClockwise(page);
    ResizePage(page, width, height, interpolation);
    return;
  }
  // First pass, along the turned page's rows: down the page's columns.
  if (width < page.height()) {
    VImage shorter(page.width(), width, 1, page.spectrum());
    AverageAlongColumns(page, shorter);
    shorter.move_to(page);
  }
  // Second pass, along the turned page's columns: the page's rows from the
  // right, each giving one column of the result.
  if (height < page.width()) {
    VImage result(width, height, 1, page.spectrum());
    AverageReversedRowsIntoColumns(page, result);
    result.move_to(page);
  } else {
    RotateCounterClockwise(page);
  }
}
