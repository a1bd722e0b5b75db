#include "app/options_values.h"

#include <climits>

#include <boost/format.hpp>

#include "settings/device_profiles.h"

std::string DialogColorTableText(const std::vector<int>& levels) {
  std::string text;
  for (const int level : levels) {
    const int gray = level & 0xFF;
    if (!text.empty()) text += ", ";
    text += (boost::format("%02X%02X%02X") % gray % gray % gray).str();
  }
  return text;
}

int LeadingNumber(const std::string& text) {
  long long value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
    if (value > INT_MAX) return INT_MAX;
  }
  return static_cast<int>(value);
}

int ThreadCountFromText(const std::string& text) {
  const int count = LeadingNumber(text);
  return count < 1 ? 1 : count;
}

void ResetSettingsDialogFields(ConversionSettings& settings, int threads) {
  const ConversionSettings defaults;
  settings.keepOriginalColors = defaults.keepOriginalColors;
  settings.keepColorPictures = defaults.keepColorPictures;
  settings.targetPixels = defaults.targetPixels;
  settings.dither = defaults.dither;
  settings.rotateLandscapeImages = defaults.rotateLandscapeImages;
  settings.imageInterpolation = defaults.imageInterpolation;
  settings.tightness = defaults.tightness;
  settings.detectionTolerance = defaults.detectionTolerance;
  settings.pixelThreshold = defaults.pixelThreshold;
  settings.usePngcrush = defaults.usePngcrush;
  settings.crusherOptions = defaults.crusherOptions;
  settings.landscapeOutput = defaults.landscapeOutput;
  settings.createKindleFiles = defaults.createKindleFiles;
  settings.deviceHeight = defaults.deviceHeight;
  settings.deviceWidth = defaults.deviceWidth;
  settings.numberOfThreads = threads;
  settings.removeBlanks = defaults.removeBlanks;
  if (const DeviceProfile* device = FindDeviceProfile(settings.device)) {
    if (device->width != settings.deviceWidth || device->height != settings.deviceHeight) {
      settings.device.clear();
    } else {
      settings.keepColorPictures = device->color;  // its colour is its own
    }
  }
}
