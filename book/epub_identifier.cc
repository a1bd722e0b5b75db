#include "book/epub_identifier.h"

#include <zlib.h>

#include <algorithm>
#include <boost/uuid/name_generator_sha1.hpp>
#include <boost/uuid/uuid_io.hpp>

#include "book/page_file.h"

namespace {

// Fixed namespace of Vellora's book identifiers (itself a random UUID).
constexpr boost::uuids::uuid kBookNamespace = {{0x6c, 0x2f, 0x0e, 0x3d, 0x91, 0x57, 0x4b, 0x1a,
                                                0xa4, 0x08, 0x35, 0xd2, 0x7e, 0x61, 0xc9, 0x4f}};

}  // namespace

std::string EpubIdentifier(const BookInfo& info, const std::vector<BookPage>& pages) {
  std::string name = info.title;
  name += '\0';
  for (const BookPage& page : pages) {
    const std::string bytes = ReadPageFile(page.file);
    uLong crc = crc32(0L, Z_NULL, 0);
    for (size_t at = 0; at < bytes.size();) {
      const uInt length = static_cast<uInt>(std::min<size_t>(bytes.size() - at, 1u << 30));
      crc = crc32(crc, reinterpret_cast<const Bytef*>(bytes.data() + at), length);
      at += length;
    }
    name += std::to_string(page.width) + ' ' + std::to_string(page.height) + ' ' +
            std::to_string(bytes.size()) + ' ' + std::to_string(crc) + '\n';
  }
  boost::uuids::name_generator_sha1 generate(kBookNamespace);
  return "urn:uuid:" + boost::uuids::to_string(generate(name));
}
