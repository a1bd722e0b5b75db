/*
 * Renders single pages of a PDF to RGB pixels with poppler, large enough to cover a screen. The
 * first Render opens the document through Open, which loads a file whole into memory and keeps its
 * result, good or bad, for later calls. Render then works out a scale from the page's size, caps
 * it by the pixel limit and copies poppler's image into a VImage. What poppler says meanwhile is
 * caught per thread by a DiagnosticsScope and becomes part of the error text.
 */
#include "source/pdf_render.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cmath>
#include <limits>
#include <mutex>

#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-global.h>
#include <poppler/cpp/poppler-image.h>
#include <poppler/cpp/poppler-page-renderer.h>
#include <poppler/cpp/poppler-page.h>

#include "engine/cimg_config.h"
#include "engine/page_limits.h"
#include "source/source_disk.h"

namespace {

// Poppler has one diagnostics callback for the whole process and calls it
// on the thread doing the work; each thread collects into its own list
// while a PdfRenderer call is under way, and nothing reaches stderr.
std::vector<std::string>*& ThreadDiagnostics() {
  // Null while no scope is open on this thread. It is returned by reference so that the scope can
  // set and clear it.
  thread_local std::vector<std::string>* diagnostics = nullptr;
  return diagnostics;
}

void TakeDiagnostic(const std::string& message, void*) {
  if (std::vector<std::string>* diagnostics = ThreadDiagnostics()) {
    // Capped, so that a badly damaged file cannot grow the list without end; Said uses the first
    // three at most.
    if (diagnostics->size() < 8) diagnostics->push_back(message);
  }
}

// Scopes must not nest on one thread: the inner one's end sets the pointer to null, not back to
// the outer list. Copying is barred because the pointer refers to this object's own list.
class DiagnosticsScope {
 public:
  DiagnosticsScope() {
    static std::once_flag installed;
    std::call_once(installed, [] { poppler::set_debug_error_function(TakeDiagnostic, nullptr); });
    ThreadDiagnostics() = &m_messages;
  }
  ~DiagnosticsScope() { ThreadDiagnostics() = nullptr; }
  DiagnosticsScope(const DiagnosticsScope&) = delete;
  DiagnosticsScope& operator=(const DiagnosticsScope&) = delete;

  std::string Said(const std::string& otherwise) const {
    if (m_messages.empty()) return otherwise;
    std::string text = "poppler: " + m_messages.front();
    for (std::size_t i = 1; i < m_messages.size() && i < 3; ++i) text += "; " + m_messages[i];
    return text;
  }

 private:
  std::vector<std::string> m_messages;
};

// The bytes of a PDF file, or the disk's words for why not.
std::optional<std::string> ReadWholePdf(const PdfInput& input, std::vector<char>& bytes) {
  std::unique_ptr<ReadableFile> file;
  if (const int error = OpenSourceFile(input.disk, input.path, file)) {
    return "poppler can not open it: " + (error == EISDIR || error == EINVAL
                                              ? std::string("not a regular file")
                                              : SystemWords(error));
  }
  // Poppler takes the length as an int. Checking before the resize also avoids allocating for a
  // file that could not be opened anyway.
  if (file->Size() > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) {
    return std::string("the PDF is too large to render");
  }
  bytes.resize(static_cast<std::size_t>(file->Size()));
  std::size_t used = 0;
  // A read may give fewer bytes than asked for, so it goes on from where the last one stopped.
  while (used < bytes.size()) {
    std::size_t got = 0;
    if (const int error = file->ReadAt(used, bytes.data() + used, bytes.size() - used, got)) {
      bytes.clear();
      return SystemWords(error);
    }
    if (got == 0) break;  // shorter now than when it was opened
    used += got;
  }
  bytes.resize(used);
  return std::nullopt;
}

RenderedPage Failed(std::string reason) {
  RenderedPage page;
  page.error = std::move(reason);
  return page;
}

}  // namespace

PdfRenderer::PdfRenderer(PdfInput input) : m_input(std::move(input)) {}

PdfRenderer::~PdfRenderer() = default;

std::optional<std::string> PdfRenderer::Open() {
  if (m_opened) return m_openError;
  // Set before the attempt, so a failed opening is not tried again: later calls return the same
  // error.
  m_opened = true;
  DiagnosticsScope diagnostics;
  const char* data = reinterpret_cast<const char*>(m_input.data);
  std::size_t size = m_input.size;
  if (!m_input.inMemory) {
    if (auto error = ReadWholePdf(m_input, m_fileBytes)) {
      m_openError = std::move(error);
      return m_openError;
    }
    // The document reads from these bytes without copying them, so they are kept in a member for
    // as long as it lives.
    data = m_fileBytes.data();
    size = m_fileBytes.size();
  }
  // Repeated for input already in memory, which did not pass through ReadWholePdf.
  if (size > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    m_openError = "the PDF is too large to render";
    return m_openError;
  }
  m_document.reset(poppler::document::load_from_raw_data(size ? data : "", static_cast<int>(size)));
  if (!m_document) {
    m_openError = diagnostics.Said("poppler can not open it");
  } else if (m_document->is_locked()) {
    m_openError = "poppler can not open it: it needs a password";
    m_document.reset();
  }
  return m_openError;
}

RenderedPage PdfRenderer::Render(int index, PdfScreen screen) {
  // Open has a scope of its own, which must have ended before the one below begins.
  if (auto error = Open()) return Failed(*error);
  DiagnosticsScope diagnostics;
  if (index < 0 || index >= m_document->pages()) {
    return Failed(diagnostics.Said("poppler finds no page " + std::to_string(index + 1)));
  }
  std::unique_ptr<poppler::page> page(m_document->create_page(index));
  if (!page) return Failed(diagnostics.Said("poppler can not read the page"));
  const poppler::rectf box = page->page_rect(poppler::crop_box);
  double width = box.width();
  double height = box.height();
  const poppler::page::orientation_enum orientation = page->orientation();
  // The box is that of the unturned page, so a quarter turn swaps its sides.
  if (orientation == poppler::page::landscape || orientation == poppler::page::seascape) {
    std::swap(width, height);
  }
  // Written as a negation so that NaN, which fails every comparison, is turned away too.
  if (!(width >= 1 && height >= 1) || !std::isfinite(width) || !std::isfinite(height)) {
    return Failed("the page has no size to render");
  }
  // The larger ratio makes both sides reach the screen's. A page of 612 x 792 points on 600 x 800
  // gives 0.980 and 1.010; with 1.010 it becomes about 618 x 800.
  double scale = std::max(screen.width / width, screen.height / height);
  const double area = width * scale * height * scale;
  if (area > static_cast<double>(kMaxPagePixels)) {
    // Area grows with the square of the scale, hence the root: four times too many pixels halves
    // the scale. The 0.999 keeps the result just under the limit.
    scale *= std::sqrt(static_cast<double>(kMaxPagePixels) / area) * 0.999;
  }
  poppler::page_renderer renderer;
  renderer.set_render_hints(poppler::page_renderer::antialiasing |
                            poppler::page_renderer::text_antialiasing);
  renderer.set_image_format(poppler::image::format_rgb24);
  // A PDF point is 1/72 inch, so scale 1 is 72 dpi, one pixel a point.
  const double dpi = 72.0 * scale;
  const poppler::image image = renderer.render_page(page.get(), dpi, dpi);
  if (!image.is_valid() || image.width() <= 0 || image.height() <= 0) {
    return Failed(diagnostics.Said("poppler could not render the page"));
  }
  const int columns = image.width();
  const int rows = image.height();
  VImage pixels(static_cast<unsigned>(columns), static_cast<unsigned>(rows), 1, 3);
  // rgb24 is three bytes a pixel, red first; rows may be padded.
  for (int y = 0; y < rows; ++y) {
    const auto* row = reinterpret_cast<const unsigned char*>(image.const_data()) +
                      static_cast<std::size_t>(y) * static_cast<std::size_t>(image.bytes_per_row());
    for (int x = 0; x < columns; ++x) {
      // Poppler interleaves the colours while VImage keeps a plane for each: the green of pixel 2
      // comes from row[7] and goes to channel 1.
      for (unsigned c = 0; c < 3; ++c) {
        pixels(static_cast<unsigned>(x), static_cast<unsigned>(y), 0, c) =
            row[3 * static_cast<std::size_t>(x) + c];
      }
    }
  }
  RenderedPage rendered;
  rendered.pixels = std::move(pixels);
  return rendered;
}
