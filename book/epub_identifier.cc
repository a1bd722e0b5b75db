#include "book/epub_identifier.h"

#include <zlib.h>

#include <algorithm>
#include <boost/uuid/name_generator_sha1.hpp>
#include <boost/uuid/uuid_io.hpp>

namespace {

// Fixed namespace of Vellora's book identifiers (itself a random UUID).
constexpr boost::uuids::uuid kBookNamespace = {{0x6c, 0x2f, 0x0e, 0x3d, 0x91, 0x57, 0x4b, 0x1a,
                                                0xa4, 0x08, 0x35, 0xd2, 0x7e, 0x61, 0xc9, 0x4f}};

uLong Crc32Of(const std::string& bytes) {
  uLong crc = crc32(0L, Z_NULL, 0);
  for (size_t at = 0; at < bytes.size();) {
    const uInt length = static_cast<uInt>(std::min<size_t>(bytes.size() - at, 1u << 30));
    crc = crc32(crc, reinterpret_cast<const Bytef*>(bytes.data() + at), length);
    at += length;
  }
  return crc;
}

}  // namespace

EpubIdentifier::EpubIdentifier(const BookInfo& info) : m_name(info.title) { m_name += '\0'; }

void EpubIdentifier::AddPage(const BookPage& page) {
  m_name += std::to_string(page.width) + ' ' + std::to_string(page.height) + ' ' +
            std::to_string(page.bytes.size()) + ' ' + std::to_string(Crc32Of(page.bytes)) + '\n';
}

std::string EpubIdentifier::Value() const {
  boost::uuids::name_generator_sha1 generate(kBookNamespace);
  return "urn:uuid:" + boost::uuids::to_string(generate(m_name));
}
