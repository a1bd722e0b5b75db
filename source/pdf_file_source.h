#ifndef VELLORA_SOURCE_PDF_FILE_SOURCE_H
#define VELLORA_SOURCE_PDF_FILE_SOURCE_H

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <qpdf/InputSource.hh>

#include "disk/disk.h"

// A PDF file as qpdf reads it: through the disk seam, in blocks. A read
// that fails throws std::runtime_error with the disk's words, and is
// remembered: qpdf takes some exceptions for damage and reads around them,
// so whoever reads pages asks ReadError() after each, and a page read
// while the disk failed is no page.
class PdfFileSource final : public InputSource {
 public:
  PdfFileSource(std::unique_ptr<ReadableFile> file, std::string name);

  // The disk's words for the first read that failed.
  const std::optional<std::string>& ReadError() const { return m_readError; }

  std::string const& getName() const override { return m_name; }
  qpdf_offset_t tell() override { return m_position; }
  void rewind() override { m_position = 0; }
  void unreadCh(char) override;
  void seek(qpdf_offset_t offset, int whence) override;
  size_t read(char* buffer, size_t length) override;
  qpdf_offset_t findAndSkipNextEOL() override;

 private:
  std::size_t FromBlock(char* buffer, std::size_t length);

  std::unique_ptr<ReadableFile> m_file;
  std::string m_name;
  qpdf_offset_t m_size;
  qpdf_offset_t m_position = 0;
  std::uint64_t m_blockStart = 0;
  std::vector<char> m_block;
  std::optional<std::string> m_readError;
};

#endif
