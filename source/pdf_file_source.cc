/*
 * Gives qpdf a PDF's bytes through one block held in memory, so that small reads close together do
 * not each go to the disk. Reading, seeking, stepping back and the search for a line end share one
 * cursor, m_position, and FromBlock fetches the bytes it stands on. A failed fetch throws and also
 * leaves its words behind, for a caller whose qpdf call swallowed the exception.
 */
#include "source/pdf_file_source.h"

#include <stdio.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "source/source_disk.h"

namespace {

constexpr std::size_t kBlockBytes = 64 * 1024;

}  // namespace

PdfFileSource::PdfFileSource(std::unique_ptr<ReadableFile> file, std::string name)
    : m_file(std::move(file)),
      m_name(std::move(name)),
      m_size(static_cast<qpdf_offset_t>(m_file->Size())) {}

void PdfFileSource::unreadCh(char) {
  if (m_position > 0) --m_position;
}

void PdfFileSource::seek(qpdf_offset_t offset, int whence) {
  const qpdf_offset_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? m_position : m_size;
  // From base 100, offset -100 lands on 0 and passes, while -101 throws. A seek past the end is
  // allowed; reads there give 0 bytes.
  if (offset < -base) throw std::runtime_error(m_name + ": seek before the start of the file");
  m_position = base + offset;
}

size_t PdfFileSource::read(char* buffer, size_t length) {
  // InputSource's record of where the latest read began, so it is set before the cursor moves.
  last_offset = m_position;
  std::size_t done = 0;
  while (done < length) {
    const std::size_t got = FromBlock(buffer + done, length - done);
    if (got == 0) break;
    done += got;
  }
  return done;
}

// As qpdf's own file source finds it: the offset of the next line end,
// left with every \r and \n after it read.
qpdf_offset_t PdfFileSource::findAndSkipNextEOL() {
  char chunk[4096];
  while (true) {
    const qpdf_offset_t start = m_position;
    const std::size_t length = read(chunk, sizeof chunk);
    if (length == 0) return m_position;
    const char* end =
        std::find_if(chunk, chunk + length, [](char c) { return c == '\r' || c == '\n'; });
    if (end == chunk + length) continue;
    const qpdf_offset_t result = start + (end - chunk);
    m_position = result + 1;
    char c = 0;
    while (read(&c, 1) == 1) {
      if (c != '\r' && c != '\n') {
        unreadCh(c);
        break;
      }
    }
    return result;
  }
}

// Up to `length` bytes at the position, from the block that holds it (read
// now when it is not the one held); 0 at the file's end.
std::size_t PdfFileSource::FromBlock(char* buffer, std::size_t length) {
  if (m_position >= m_size) return 0;
  const auto position = static_cast<std::uint64_t>(m_position);
  // An empty block holds no position, so the first read, and one after an error, load afresh. The
  // block starts at the wanted byte, not at a multiple of its size.
  if (position < m_blockStart || position >= m_blockStart + m_block.size()) {
    m_blockStart = position;
    m_block.resize(kBlockBytes);
    std::size_t got = 0;
    const int error = m_file->ReadAt(position, m_block.data(), m_block.size(), got);
    // Cut to what arrived, so that bytes left from the previous block are not served as the
    // file's.
    m_block.resize(error ? 0 : got);
    if (error) {
      if (!m_readError) m_readError = SystemWords(error);
      throw std::runtime_error(m_name + ": " + SystemWords(error));
    }
    if (got == 0) return 0;
  }
  const std::size_t offset = static_cast<std::size_t>(position - m_blockStart);
  const std::size_t count = std::min(length, m_block.size() - offset);
  std::memcpy(buffer, m_block.data() + offset, count);
  m_position += static_cast<qpdf_offset_t>(count);
  return count;
}
