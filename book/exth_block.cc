#include "book/exth_block.h"

#include <glib.h>

#include <memory>

#include "book/pdb_bytes.h"

void ExthBlock::AddText(std::uint32_t type, const std::string& text) {
  const std::unique_ptr<gchar, decltype(&g_free)> valid(
      g_utf8_make_valid(text.data(), static_cast<gssize>(text.size())), g_free);
  Add(type, valid.get());
}

void ExthBlock::AddNumber(std::uint32_t type, std::uint32_t value) {
  std::string data;
  PutU32(data, value);
  Add(type, data);
}

void ExthBlock::Add(std::uint32_t type, const std::string& data) {
  PutU32(m_records, type);
  PutU32(m_records, static_cast<std::uint32_t>(data.size() + 8));
  m_records += data;
  ++m_count;
}

std::string ExthBlock::Bytes() const {
  std::string out = "EXTH";
  // The length leaves out the padding that follows.
  PutU32(out, static_cast<std::uint32_t>(12 + m_records.size()));
  PutU32(out, m_count);
  out += m_records;
  PadTo(out, 4);
  return out;
}
