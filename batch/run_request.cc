#include "batch/run_request.h"

#include <algorithm>
#include <thread>
#include <utility>

#include "batch/pngcrush_command.h"
#include "platform/program_location.h"

int DefaultThreadCount() {
  const unsigned reported = std::thread::hardware_concurrency();
  return static_cast<int>(std::clamp<unsigned>(reported, 1, kMaxThreadCount));
}

RunRequest MakeRunRequest(std::string sourcePath, std::string outputRoot,
                          ConversionSettings settings, int imageCount) {
  settings.numberOfThreads = std::clamp(settings.numberOfThreads, 1, kMaxThreadCount);
  RunRequest request;
  request.sourceFolder = std::move(sourcePath);
  request.outputFolder = std::move(outputRoot);
  request.pngcrushPath = LocatePngcrush(ProgramFolder());
  request.settings = std::move(settings);
  request.imageCount = imageCount;
  return request;
}
