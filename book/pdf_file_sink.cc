#include "book/pdf_file_sink.h"

PdfFileSink::PdfFileSink(BookFile& file) : Pipeline("vellora book file", nullptr), m_file(file) {
  m_pending.reserve(kPiece);
}

void PdfFileSink::write(unsigned char const* data, size_t length) {
  if (m_error != 0) return;
  m_pending.append(reinterpret_cast<const char*>(data), length);
  if (m_pending.size() >= kPiece) finish();
}

void PdfFileSink::finish() {
  if (m_error != 0 || m_pending.empty()) return;
  m_error = m_file.Append(m_pending.data(), m_pending.size());
  if (m_error != 0) return;
  m_pending.clear();
}
