#include "engine/page_geometry.h"

PageSize ScaledPageSize(int width, int height, const PageSettings& settings) {
  const double w = width;
  const double h = height;
  const double device_height = settings.deviceHeight;
  const double device_width = settings.deviceWidth;
  double scale;
  if (settings.landscapeOutput) {
    scale = device_height / w;
  } else if (device_height / device_width > h / w) {
    scale = device_width / w;
  } else {
    scale = device_height / h;
  }
  return {w * scale, h * scale};
}
