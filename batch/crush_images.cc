#include "batch/crush_images.h"

#include <algorithm>
#include <unistd.h>

#include <boost/filesystem/operations.hpp>
#include <boost/thread/thread.hpp>

#include "batch/folder_paths.h"
#include "batch/locale_priming.h"
#include "platform/subprocess.h"

extern char** environ;

namespace fs = boost::filesystem;

namespace {

// What one argument costs of the system's limit: its bytes, its terminating
// zero and its pointer.
std::size_t ArgumentCost(const std::string& argument) {
  return argument.size() + 1 + sizeof(char*);
}

std::size_t SystemArgumentBudget() {
  long limit = sysconf(_SC_ARG_MAX);
  if (limit <= 0) limit = 128 * 1024;
  std::size_t environment = 0;
  for (char** variable = environ; variable && *variable; ++variable) {
    environment += std::char_traits<char>::length(*variable) + 1 + sizeof(char*);
  }
  // Headroom for what the kernel adds (the program name, the pointer lists' ends).
  const std::size_t margin = 4096;
  const auto total = static_cast<std::size_t>(limit);
  return total > environment + margin ? total - environment - margin : 0;
}

bool HasShrunkCopy(const std::string& outputFolder, const std::string& file) {
  boost::system::error_code error;
  const std::string shrunk = JoinPath(outputFolder, fs::path(file).filename().string());
  return fs::is_regular_file(fs::status(shrunk, error)) && fs::file_size(shrunk, error) > 0 && !error;
}

// One slot: its files, run through as many processes one after the other as
// the argument limit needs.
class CrushSlot {
 public:
  CrushSlot(const CrushRequest& request, std::size_t budget) : m_request(request), m_budget(budget) {}

  void Run(const std::vector<std::string>& files) {
    std::vector<std::string> batch;
    std::size_t cost = FixedCost();
    for (const std::string& file : files) {
      if (!batch.empty() && cost + ArgumentCost(file) > m_budget) {
        RunBatch(batch);
        batch.clear();
        cost = FixedCost();
      }
      batch.push_back(file);
      cost += ArgumentCost(file);
    }
    if (!batch.empty()) RunBatch(batch);
  }

  CrushReport& Report() { return m_report; }

 private:
  std::size_t FixedCost() const {
    std::size_t cost = 0;
    for (const std::string& argument : PngcrushArguments(m_request, {})) cost += ArgumentCost(argument);
    return cost;
  }

  void RunBatch(const std::vector<std::string>& files) {
    SubprocessRequest start;
    start.arguments = PngcrushArguments(m_request, files);
    start.workingFolder = m_request.workingFolder;
    Subprocess process = Subprocess::Start(start);
    if (!process.Started()) {
      if (process.ArgumentListTooLong() && files.size() > 1) {
        const auto half = files.begin() + static_cast<std::ptrdiff_t>(files.size() / 2);
        RunBatch({files.begin(), half});
        RunBatch({half, files.end()});
        return;
      }
      Fail(files, process.StartError());
      return;
    }
    const SubprocessOutcome outcome = process.Wait();
    if (!outcome.Succeeded()) {
      // Whatever it wrote before it failed may be cut short.
      Fail(files, "pngcrush ended with " + outcome.Describe());
      return;
    }
    for (const std::string& file : files) {
      if (HasShrunkCopy(m_request.outputFolder, file)) {
        m_report.crushed.push_back(file);
      } else {
        std::string reason = "pngcrush wrote no shrunk copy into " + m_request.outputFolder;
        if (!outcome.errorTail.empty()) reason += " (it said: " + outcome.errorTail + ")";
        m_report.failures.push_back({file, reason});
      }
    }
  }

  void Fail(const std::vector<std::string>& files, const std::string& reason) {
    for (const std::string& file : files) m_report.failures.push_back({file, reason});
  }

  const CrushRequest& m_request;
  const std::size_t m_budget;
  CrushReport m_report;
};

}  // namespace

std::vector<std::vector<std::size_t>> DealRoundRobin(std::size_t fileCount, int slotCount) {
  std::vector<std::vector<std::size_t>> slots(static_cast<std::size_t>(std::max(slotCount, 1)));
  for (std::size_t k = 0; k < fileCount; ++k) slots[k % slots.size()].push_back(k);
  return slots;
}

std::vector<std::string> PngcrushArguments(const CrushRequest& request,
                                           const std::vector<std::string>& files) {
  std::vector<std::string> arguments;
  arguments.reserve(request.optionWords.size() + files.size() + 3);
  arguments.push_back(request.pngcrushPath);
  arguments.insert(arguments.end(), request.optionWords.begin(), request.optionWords.end());
  arguments.push_back("-d");
  arguments.push_back(request.outputFolder);
  arguments.insert(arguments.end(), files.begin(), files.end());
  return arguments;
}

CrushReport CrushImages(const CrushRequest& request, const std::vector<std::string>& crushList) {
  PrimeLocaleForThreads();  // the slots may describe failures side by side
  const std::size_t budget =
      request.argumentBytesLimit > 0 ? request.argumentBytesLimit : SystemArgumentBudget();
  std::vector<CrushSlot> slots;
  std::vector<std::vector<std::string>> slotFiles;
  for (const auto& positions : DealRoundRobin(crushList.size(), request.slotCount)) {
    if (positions.empty()) continue;
    slotFiles.emplace_back();
    for (std::size_t position : positions) slotFiles.back().push_back(crushList[position]);
    slots.emplace_back(request, budget);
  }

  boost::thread_group threads;
  try {
    for (std::size_t i = 0; i < slots.size(); ++i) {
      threads.create_thread([&slots, &slotFiles, i] { slots[i].Run(slotFiles[i]); });
    }
  } catch (...) {
    threads.join_all();
    throw;
  }
  threads.join_all();

  CrushReport report;
  for (CrushSlot& slot : slots) {
    auto& part = slot.Report();
    report.crushed.insert(report.crushed.end(), part.crushed.begin(), part.crushed.end());
    report.failures.insert(report.failures.end(), part.failures.begin(), part.failures.end());
  }
  return report;
}
