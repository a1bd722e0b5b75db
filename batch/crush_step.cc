#include "batch/crush_step.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include <boost/format.hpp>

#include "batch/crush_images.h"
#include "batch/folder_paths.h"
#include "disk/disk_error.h"
#include "disk/disk_tools.h"

int StagedPages::MakeFolder() { return m_setup.disk->MakeFolder(m_setup.crushFolder); }

void StagedPages::Add(const BookPage& page, const PageOrigin& origin) {
  const std::string file = JoinPath(m_setup.crushFolder, "p" + std::to_string(origin.position) +
                                                             "-" + std::to_string(origin.part) +
                                                             ".png");
  ThrowIfFailed(WriteNewFile(*m_setup.disk, file, page.bytes), file, "cannot write");
  // Its place in the source's reading order and the source's own name for it.
  std::string called = "page " + std::to_string(origin.position + 1);
  if (origin.parts > 1) called += ", part " + std::to_string(origin.part + 1);
  // pngcrush lays the page out its own way: the writer is told no layout.
  BookPage staged{"", page.width, page.height, page.number, std::nullopt, page.spreadHalf};
  m_pages.push_back({file, std::move(staged), called + " (" + *origin.name + ")"});
}

namespace {

// One book's pass: what CrushStagedPages does once the book is built whole.
class CrushPass {
 public:
  CrushPass(const CrushSetup& setup, BookBuildResult& result) : m_setup(setup), m_result(result) {}

  // The staged pages' files, crushed where they are.
  void Crush(const std::vector<std::string>& files, const std::vector<std::string>& called) {
    const std::string copies = m_setup.crushFolder + ".out";
    if (const int error = m_setup.disk->MakeFolder(copies)) {
      if (error == ENOSPC || error == EDQUOT) {
        Fail(DiskError(copies, "cannot create", error));
        return;
      }
      m_result.problems.push_back({RunProblem::Kind::CrushFailed, m_setup.crushFolder,
                                   std::string("no folder for pngcrush: ") + std::strerror(error) +
                                       "; the pages are kept unshrunk"});
      m_result.pagesNotCrushed += static_cast<int>(files.size());
      return;
    }
    const CrushReport report = CrushImages(Request(copies, files.size()), files);
    RemoveTree(*m_setup.disk, copies);
    m_result.pagesCrushed += static_cast<int>(report.crushed.size());
    m_result.pagesNotCrushed += static_cast<int>(report.skipped.size());
    for (const CrushFailure& failure : report.failures) {
      // A full disk is no page kept unshrunk: the book can not be written.
      if (failure.systemError == ENOSPC || failure.systemError == EDQUOT) {
        Fail(DiskError(m_setup.bookPath, "cannot write", failure.systemError));
        continue;
      }
      ++m_result.pagesNotCrushed;
      const auto at = std::find(files.begin(), files.end(), failure.file);
      const std::string page = at == files.end() ? failure.file : called[at - files.begin()];
      m_result.problems.push_back({RunProblem::Kind::CrushFailed, m_setup.bookPath,
                                   page + ": " + failure.reason + "; the page is kept unshrunk"});
    }
  }

  // Reads the page back and hands it to the writer: nothing more once
  // anything failed.
  void HandOver(const std::string& file, BookPage page, BookWriter& writer) {
    if (m_failed || m_setup.flags->outputFull.load()) return;
    if (const int error = ReadWholeFile(*m_setup.disk, file, page.bytes)) {
      Fail(DiskError(file, "cannot read", error));
      return;
    }
    try {
      writer.AddPage(page);
    } catch (const DiskError& error) {
      Fail(error);
    } catch (const std::exception& error) {
      m_result.writeError = error.what();
      m_failed = true;
    }
  }

  bool Failed() const { return m_failed; }

 private:
  CrushRequest Request(const std::string& copies, std::size_t fileCount) const {
    CrushRequest request;
    request.pngcrushPath = m_setup.pngcrushPath;
    request.optionWords = m_setup.crusherWords;
    request.crushFolder = copies;
    request.workingFolder = m_setup.workingFolder;
    request.slotCount = std::min(m_setup.slotCount, static_cast<int>(fileCount));
    request.stopRequested = &m_setup.flags->stopRequested;
    request.disk = m_setup.disk;
    return request;
  }

  void Fail(const DiskError& error) {
    if (error.diskFull()) m_setup.flags->outputFull.store(true);
    if (!m_result.writeError) {
      m_result.writeError = error.what();
      m_result.writeErrno = error.systemError();
    }
    m_failed = true;
  }

  const CrushSetup& m_setup;
  BookBuildResult& m_result;
  bool m_failed = false;
};

}  // namespace

void CrushStagedPages(StagedPages& pages, BookWriter& writer, BookBuildResult& result) {
  const CrushSetup& setup = pages.m_setup;
  // A book stopped after its last page was converted is dropped all the
  // same: its pages were not crushed.
  if (result.complete && !setup.flags->Halted()) {
    CrushPass pass(setup, result);
    std::vector<std::string> files;
    std::vector<std::string> called;
    for (const StagedPages::Staged& staged : pages.m_pages) {
      files.push_back(staged.file);
      called.push_back(staged.called);
    }
    if (!files.empty()) {
      if (setup.status) {
        setup.status((boost::format("Crushing %1% images, please wait!") % files.size()).str());
      }
      pass.Crush(files, called);
      if (setup.status && !setup.flags->stopRequested.load()) setup.status("Crushing complete!");
    }
    // Crushed or not, every page has had its turn at pngcrush.
    setup.progress->Add(result.pagesConverted + result.pagesFailed);
    for (const StagedPages::Staged& staged : pages.m_pages) {
      pass.HandOver(staged.file, staged.page, writer);
    }
    result.complete = !setup.flags->outputFull.load() && !pass.Failed();
  } else {
    result.complete = false;
  }
  if (const int error = RemoveTree(*setup.disk, setup.crushFolder)) {
    result.problems.push_back(
        {RunProblem::Kind::ScratchNotRemoved, setup.crushFolder, std::strerror(error)});
  }
}
