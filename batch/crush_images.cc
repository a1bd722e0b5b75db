#include "batch/crush_images.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <exception>
#include <optional>
#include <system_error>
#include <thread>
#include <unistd.h>

#include <boost/format.hpp>
#include <boost/thread/thread.hpp>

#include "batch/folder_paths.h"
#include "batch/locale_priming.h"
#include "batch/pngcrush_command.h"
#include "disk/disk_tools.h"
#include "engine/page_error.h"
#include "engine/page_reader.h"
#include "platform/subprocess.h"

extern char** environ;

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

using Clock = std::chrono::steady_clock;

// One slot's view of the stop flag: when it first saw the stop, and so how
// long it may still settle what has been done.
class StopWatch {
 public:
  explicit StopWatch(const std::atomic<bool>* flag) : m_flag(flag) {}

  bool Requested() {
    if (!m_seen && m_flag && m_flag->load()) {
      m_seen = true;
      m_seenAt = Clock::now();
    }
    return m_seen;
  }

  bool MaySettle() { return !Requested() || Clock::now() < m_seenAt + kCrushSettleAfterStop; }

 private:
  const std::atomic<bool>* m_flag;
  bool m_seen = false;
  Clock::time_point m_seenAt;
};

bool SameSamples(const VImage& a, const VImage& b) {
  return a.width() == b.width() && a.height() == b.height() && a.depth() == b.depth() &&
         a.spectrum() == b.spectrum() && std::equal(a.begin(), a.end(), b.begin());
}

// Why a shrunk copy may not stand for its page. `unwritten`: the copy is
// missing, empty or cut off, as a write that failed leaves it.
struct Refusal {
  std::string reason;
  bool unwritten = false;
  int systemError = 0;  // the disk refused a step of the pass itself
};

// The decoder's message without the copy's path in front: the copy is in
// the staging area, gone by the time anyone reads the message.
std::string WithoutPath(const std::string& message, const std::string& path) {
  const std::string prefix = path + ": ";
  return message.compare(0, prefix.size(), prefix) == 0 ? message.substr(prefix.size()) : message;
}

// A page file read whole through the disk and decoded from memory, with
// the reasons the engine's decoders give for a page that is not one.
DecodedPage DecodeThroughDisk(Disk& disk, const std::string& path) {
  // More than any page within the pixel limit takes, even as uncompressed
  // 16-bit RGBA.
  constexpr std::uint64_t kMaxPageFileBytes = std::uint64_t{1} << 30;
  std::string bytes;
  const int error = ReadWholeFile(disk, path, bytes, kMaxPageFileBytes);
  if (error == EFBIG) throw PageError(path, "the file is too large for a page");
  if (error) throw PageError(path, "cannot read file: " + std::generic_category().message(error));
  return DecodePageBytes(path, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

std::optional<Refusal> RefusalOf(Disk& disk, const std::string& shrunk, const std::string& page) {
  DiskEntry entry;
  if (disk.Stat(shrunk, entry) != 0 || entry.kind != DiskEntry::Kind::kFile) {
    return Refusal{"pngcrush wrote no shrunk copy", true};
  }
  if (entry.size == 0) return Refusal{"pngcrush left an empty file", true};
  DecodedPage copy;
  try {
    copy = DecodeThroughDisk(disk, shrunk);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& failure) {
    return Refusal{"the shrunk copy does not decode: " + WithoutPath(failure.what(), shrunk), true};
  }
  // A recovered-from complaint still means the file is not what pngcrush
  // meant to write.
  if (!copy.warnings.empty()) {
    return Refusal{"the shrunk copy is damaged: " + WithoutPath(copy.warnings.front(), shrunk), true};
  }
  VImage original;
  try {
    original = DecodeThroughDisk(disk, page).image;
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& failure) {
    return Refusal{std::string("the page itself can not be read back: ") + failure.what()};
  }
  if (!SameSamples(copy.image, original)) {
    return Refusal{(boost::format("the shrunk copy holds another image (%1%x%2%, %3% channels; the "
                                  "page is %4%x%5%, %6% channels) or other sample values") %
                    copy.image.width() % copy.image.height() % copy.image.spectrum() %
                    original.width() % original.height() % original.spectrum()).str()};
  }
  return std::nullopt;
}

// Puts the page's verified shrunk copy in its place: nothing when done, else
// why the page stays as it is. pngcrush keeps the best of its own trials,
// which for a page the writer already packed tightly can be a few bytes
// larger than the page; the page then stays, as small as it gets.
std::optional<Refusal> SwapInShrunkCopy(Disk& disk, const std::string& page,
                                        const std::string& crushFolder) {
  const std::string shrunk = JoinPath(crushFolder, FolderLeafName(page));
  if (auto refusal = RefusalOf(disk, shrunk, page)) return refusal;
  DiskEntry shrunkEntry;
  DiskEntry pageEntry;
  if (disk.Stat(shrunk, shrunkEntry) == 0 && disk.Stat(page, pageEntry) == 0 &&
      shrunkEntry.size > pageEntry.size) {
    return std::nullopt;
  }
  if (const int error = disk.Rename(shrunk, page)) {
    return Refusal{"the shrunk copy could not replace the page: " +
                       std::generic_category().message(error),
                   false, error};
  }
  return std::nullopt;
}

bool DiskFull(int error) { return error == ENOSPC || error == EDQUOT; }

// Whether `folder`'s file system takes `bytes` more: 0, or its refusal. The
// bytes go into a file of the pass's own, removed again.
int RoomFor(Disk& disk, const std::string& folder, const std::string& name, std::uint64_t bytes) {
  const std::string probe = JoinPath(folder, name);
  std::unique_ptr<WritableFile> file;
  int error = disk.Create(probe, file);
  if (error) return error;
  const std::vector<char> zeros(64 * 1024, 0);
  while (bytes > 0 && !error) {
    const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(bytes, zeros.size()));
    error = file->Write(zeros.data(), piece);
    bytes -= piece;
  }
  const int closeError = file->Close();
  if (!error) error = closeError;
  disk.RemoveFile(probe);
  return error;
}

// One slot: its files, run through as many processes one after the other as
// the argument limit needs.
class CrushSlot {
 public:
  CrushSlot(const CrushRequest& request, Disk& disk, std::size_t budget, std::size_t index)
      : m_request(request),
        m_disk(disk),
        m_budget(budget),
        m_index(index),
        m_stop(request.stopRequested) {}

  // Catches what it throws, for the caller's thread to throw again.
  void Run(const std::vector<std::string>& files) {
    try {
      RunAll(files);
    } catch (...) {
      m_exception = std::current_exception();
    }
  }

  CrushReport& Report() { return m_report; }
  std::exception_ptr Exception() const { return m_exception; }

 private:
  void RunAll(const std::vector<std::string>& files) {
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

  std::size_t FixedCost() const {
    std::size_t cost = 0;
    for (const std::string& argument : PngcrushArguments(m_request, {})) cost += ArgumentCost(argument);
    return cost;
  }

  void RunBatch(const std::vector<std::string>& files) {
    if (m_stop.Requested()) {
      m_report.skipped.insert(m_report.skipped.end(), files.begin(), files.end());
      return;
    }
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
      for (const std::string& file : files) m_report.failures.push_back({file, process.StartError()});
      return;
    }
    bool stopped = false;
    const SubprocessOutcome outcome = Watch(process, stopped);
    std::optional<int> room;  // looked at once, for the first copy cut short
    for (const std::string& file : files) {
      if (!m_stop.MaySettle()) {
        m_report.skipped.push_back(file);
        continue;
      }
      std::optional<Refusal> refusal = SwapInShrunkCopy(m_disk, file, m_request.crushFolder);
      if (!refusal) {
        m_report.crushed.push_back(file);
        continue;
      }
      if (stopped) {
        m_report.skipped.push_back(file);
        continue;
      }
      int systemError = refusal->systemError;
      if (!systemError && refusal->unwritten) {
        if (!room) {
          DiskEntry page;
          m_disk.Stat(file, page);
          room = RoomFor(m_disk, m_request.crushFolder, ".room-" + std::to_string(m_index),
                         std::max<std::uint64_t>(page.size, 1));
        }
        systemError = *room;
      }
      if (DiskFull(systemError)) {
        m_report.failures.push_back(
            {file, std::generic_category().message(systemError), systemError});
      } else if (!outcome.Succeeded()) {
        // Whatever it wrote before it failed was refused above.
        m_report.failures.push_back({file, "pngcrush ended with " + outcome.Describe()});
      } else {
        m_report.failures.push_back({file, refusal->reason + WhatPngcrushSaid(outcome)});
      }
    }
  }

  // pngcrush's own complaint; when it made none, the options it was given,
  // for it takes words it does not know for others (it reads
  // "-nosuchoption" as "-n", which writes nothing) without a word.
  std::string WhatPngcrushSaid(const SubprocessOutcome& outcome) const {
    const std::string complaint =
        PngcrushComplaint(outcome.errorOutput, {m_request.crushFolder, m_request.workingFolder});
    if (!complaint.empty()) return " (pngcrush said: " + complaint + ")";
    if (m_request.optionWords.empty()) return " (pngcrush gave no reason)";
    std::string words;
    for (const std::string& word : m_request.optionWords) words += (words.empty() ? "" : " ") + word;
    return " (pngcrush gave no reason; its options: " + words + ")";
  }

  // Waits for the process to end, or ends it on a stop (`stopped` is then
  // set). The pause between looks grows to 50 ms, so a quick process is not
  // kept waiting for and a stop is seen within 50 ms.
  SubprocessOutcome Watch(Subprocess& process, bool& stopped) {
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
      if (std::optional<SubprocessOutcome> outcome = process.TryWait()) return *outcome;
      if (m_stop.Requested()) {
        stopped = true;
        return process.Stop(kCrushTerminateGrace);
      }
      std::this_thread::sleep_for(pause);
      pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
  }

  const CrushRequest& m_request;
  Disk& m_disk;
  const std::size_t m_budget;
  const std::size_t m_index;
  StopWatch m_stop;
  CrushReport m_report;
  std::exception_ptr m_exception;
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
  arguments.push_back(request.crushFolder);
  arguments.insert(arguments.end(), files.begin(), files.end());
  return arguments;
}

CrushReport CrushImages(const CrushRequest& request, const std::vector<std::string>& pages) {
  PrimeLocaleForThreads();  // the slots may describe failures side by side
  const std::size_t budget =
      request.argumentBytesLimit > 0 ? request.argumentBytesLimit : SystemArgumentBudget();
  SystemDisk systemDisk;
  Disk& disk = request.disk ? *request.disk : systemDisk;
  std::vector<CrushSlot> slots;
  std::vector<std::vector<std::string>> slotFiles;
  for (const auto& positions : DealRoundRobin(pages.size(), request.slotCount)) {
    if (positions.empty()) continue;
    slotFiles.emplace_back();
    for (std::size_t position : positions) slotFiles.back().push_back(pages[position]);
    slots.emplace_back(request, disk, budget, slots.size());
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
    if (slot.Exception()) std::rethrow_exception(slot.Exception());
    auto& part = slot.Report();
    report.crushed.insert(report.crushed.end(), part.crushed.begin(), part.crushed.end());
    report.failures.insert(report.failures.end(), part.failures.begin(), part.failures.end());
    report.skipped.insert(report.skipped.end(), part.skipped.begin(), part.skipped.end());
  }
  return report;
}
