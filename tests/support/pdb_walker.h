#ifndef VELLORA_TESTS_SUPPORT_PDB_WALKER_H
#define VELLORA_TESTS_SUPPORT_PDB_WALKER_H

// A Kindle book (a Palm database of MOBI records) as the tests see it,
// walked by a reader of the tests' own, written from the published
// descriptions of the format (the MobileRead wiki's PDB, MOBI, EXTH and
// index pages; KindleUnpack and libmobi as readers) rather than from the
// program's writer, so that the two cannot share a mistake. It never
// throws: what does not hold together is listed in `problems`, for a test
// to show.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace test_support {

inline std::uint32_t BigEndian(const std::string& bytes, std::size_t at, std::size_t width) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < width; ++i) {
    value = (value << 8) | (at + i < bytes.size() ? static_cast<unsigned char>(bytes[at + i]) : 0u);
  }
  return value;
}

struct PdbFile {
  std::string name;
  std::string type;     // "BOOK" for a Kindle book
  std::string creator;  // "MOBI"
  std::vector<std::string> records;
  std::vector<std::string> problems;
};

// The database header (78 bytes), the record list (8 bytes a record) and
// the records, each running from its offset to the next one's.
inline PdbFile ReadPdb(const std::string& bytes) {
  PdbFile pdb;
  if (bytes.size() < 78) {
    pdb.problems.push_back("shorter than a database header");
    return pdb;
  }
  pdb.name = bytes.substr(0, 32);
  pdb.name.resize(pdb.name.find('\0') == std::string::npos ? 32 : pdb.name.find('\0'));
  pdb.type = bytes.substr(60, 4);
  pdb.creator = bytes.substr(64, 4);
  const std::size_t count = BigEndian(bytes, 76, 2);
  const std::size_t listEnd = 78 + 8 * count;
  if (count == 0 || listEnd > bytes.size()) {
    pdb.problems.push_back("record list of " + std::to_string(count) + " records does not fit");
    return pdb;
  }
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < count; ++i) offsets.push_back(BigEndian(bytes, 78 + 8 * i, 4));
  offsets.push_back(bytes.size());
  for (std::size_t i = 0; i < count; ++i) {
    if (offsets[i] < listEnd || offsets[i] > offsets[i + 1]) {
      pdb.problems.push_back("record " + std::to_string(i) + " at " + std::to_string(offsets[i]) +
                             " is out of order or inside the header");
      pdb.records.clear();
      return pdb;
    }
    pdb.records.push_back(bytes.substr(offsets[i], offsets[i + 1] - offsets[i]));
  }
  return pdb;
}

struct ExthRecord {
  std::uint32_t type = 0;
  std::string data;
};

// A record 0: the PalmDOC header (16 bytes), the MOBI header, the EXTH
// block. Offsets are from the start of the record, as the wiki gives them;
// record indices in it are taken as they are (a KF8 header's are relative
// to the KF8 record 0: add `recordIndex`).
struct MobiHeader {
  std::size_t recordIndex = 0;
  std::uint32_t compression = 0;
  std::uint32_t textLength = 0;
  std::uint32_t textRecordCount = 0;
  std::uint32_t textRecordSize = 0;
  std::uint32_t encryption = 0;
  std::uint32_t headerLength = 0;
  std::uint32_t mobiType = 0;
  std::uint32_t textEncoding = 0;
  std::uint32_t fileVersion = 0;
  std::uint32_t firstNonBook = 0;
  std::uint32_t firstImage = 0;
  std::uint32_t exthFlags = 0;
  std::uint32_t lastContent = 0;     // KF7: the last record of text, images and resources
  std::uint32_t extraDataFlags = 0;  // which trailing entries every text record carries
  std::uint32_t ncxIndex = 0xFFFFFFFF;
  std::string fullName;
  std::vector<ExthRecord> exth;
  std::vector<std::string> problems;

  std::vector<std::string> Exth(std::uint32_t type) const {
    std::vector<std::string> values;
    for (const ExthRecord& record : exth) {
      if (record.type == type) values.push_back(record.data);
    }
    return values;
  }
  std::optional<std::string> ExthText(std::uint32_t type) const {
    const std::vector<std::string> values = Exth(type);
    if (values.empty()) return std::nullopt;
    return values.front();
  }
  std::optional<std::uint32_t> ExthNumber(std::uint32_t type) const {
    const std::vector<std::string> values = Exth(type);
    if (values.empty() || values.front().size() != 4) return std::nullopt;
    return BigEndian(values.front(), 0, 4);
  }
};

inline MobiHeader ReadMobiHeader(const PdbFile& pdb, std::size_t index) {
  MobiHeader header;
  header.recordIndex = index;
  if (index >= pdb.records.size()) {
    header.problems.push_back("no record " + std::to_string(index));
    return header;
  }
  const std::string& r = pdb.records[index];
  if (r.size() < 24 || r.compare(16, 4, "MOBI") != 0) {
    header.problems.push_back("record " + std::to_string(index) + " holds no MOBI header");
    return header;
  }
  header.compression = BigEndian(r, 0, 2);
  header.textLength = BigEndian(r, 4, 4);
  header.textRecordCount = BigEndian(r, 8, 2);
  header.textRecordSize = BigEndian(r, 10, 2);
  header.encryption = BigEndian(r, 12, 2);
  header.headerLength = BigEndian(r, 20, 4);
  const std::size_t headerEnd = 16 + static_cast<std::size_t>(header.headerLength);
  if (header.headerLength < 0xE8 || headerEnd > r.size()) {
    header.problems.push_back("MOBI header of " + std::to_string(header.headerLength) +
                              " bytes is too short for a Kindle or does not fit its record");
    return header;
  }
  header.mobiType = BigEndian(r, 24, 4);
  header.textEncoding = BigEndian(r, 28, 4);
  header.fileVersion = BigEndian(r, 36, 4);
  header.firstNonBook = BigEndian(r, 0x50, 4);
  const std::size_t nameAt = BigEndian(r, 0x54, 4);
  const std::size_t nameLength = BigEndian(r, 0x58, 4);
  header.firstImage = BigEndian(r, 0x6C, 4);
  header.exthFlags = BigEndian(r, 0x80, 4);
  header.lastContent = BigEndian(r, 0xC2, 2);
  header.extraDataFlags = BigEndian(r, 0xF2, 2);
  if (headerEnd >= 0xF8) header.ncxIndex = BigEndian(r, 0xF4, 4);
  if (nameAt + nameLength > r.size()) {
    header.problems.push_back("the full name lies outside record 0");
  } else {
    header.fullName = r.substr(nameAt, nameLength);
  }
  if ((header.exthFlags & 0x40) == 0) return header;

  const std::size_t at = headerEnd;
  if (at + 12 > r.size() || r.compare(at, 4, "EXTH") != 0) {
    header.problems.push_back("the EXTH flag is set but no EXTH block follows the MOBI header");
    return header;
  }
  const std::size_t length = BigEndian(r, at + 4, 4);
  const std::size_t count = BigEndian(r, at + 8, 4);
  if (at + length > r.size()) header.problems.push_back("the EXTH block runs past its record");
  std::size_t next = at + 12;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t size = BigEndian(r, next + 4, 4);
    if (next + 8 > at + length || size < 8 || next + size > at + length) {
      header.problems.push_back("EXTH entry " + std::to_string(i) + " of " + std::to_string(count) +
                                " does not fit the block");
      return header;
    }
    header.exth.push_back({BigEndian(r, next, 4), r.substr(next + 8, size - 8)});
    next += size;
  }
  if (nameAt < next) header.problems.push_back("the full name overlaps the EXTH block");
  return header;
}

// A text record's trailing entries, read from its end backwards as
// KindleUnpack and the wiki describe: for every flag bit above the lowest,
// lowest first, an entry whose last bytes give its size (7 bits a byte,
// the first of them marked by its top bit); then, for the lowest bit, the
// multibyte entry, whose last byte's low two bits give its length less one.
struct TrailingEntries {
  std::size_t textBytes = 0;  // what is left in front of the entries
  std::vector<std::string> entries;  // by flag bit, lowest first (each with its size bytes)
  std::string multibyte;             // the multibyte entry, with its count byte
  std::string problem;               // "" when every entry fits
};

inline TrailingEntries ReadTrailingEntries(const std::string& record, std::uint32_t flags) {
  TrailingEntries result;
  std::size_t end = record.size();
  for (std::uint32_t bits = flags >> 1; bits != 0; bits >>= 1) {
    if ((bits & 1) == 0) continue;
    std::size_t size = 0;
    bool marked = false;
    int shift = 0;
    for (std::size_t at = end; at > 0 && shift < 28;) {
      --at;
      const unsigned char byte = static_cast<unsigned char>(record[at]);
      size |= static_cast<std::size_t>(byte & 0x7F) << shift;
      shift += 7;
      if (byte & 0x80) {
        marked = true;
        break;
      }
    }
    if (!marked || size == 0 || size > end) {
      result.problem = "a trailing entry's size (" + std::to_string(size) + ") is unreadable or runs past " +
                       std::to_string(end) + " bytes";
      return result;
    }
    result.entries.push_back(record.substr(end - size, size));
    end -= size;
  }
  if (flags & 1) {
    if (end == 0) {
      result.problem = "no room for the multibyte entry";
      return result;
    }
    const std::size_t size = (static_cast<unsigned char>(record[end - 1]) & 3u) + 1;
    if (size > end) {
      result.problem = "the multibyte entry runs past the record's start";
      return result;
    }
    result.multibyte = record.substr(end - size, size);
    end -= size;
  }
  result.textBytes = end;
  return result;
}

// A forward variable-width number (7 bits a byte, the last byte marked by
// its top bit), as TBS and index entries hold them; nullopt when it runs off.
inline std::optional<std::uint32_t> ReadForwardNumber(const std::string& bytes, std::size_t& at) {
  std::uint32_t value = 0;
  for (int i = 0; i < 5 && at < bytes.size(); ++i) {
    const unsigned char byte = static_cast<unsigned char>(bytes[at++]);
    value = (value << 7) | (byte & 0x7Fu);
    if (byte & 0x80) return value;
  }
  return std::nullopt;
}

// PalmDOC's LZ77 (compression 2), as the wiki describes it.
inline std::string PalmDocUncompressed(const std::string& packed) {
  std::string out;
  for (std::size_t i = 0; i < packed.size();) {
    const unsigned char c = static_cast<unsigned char>(packed[i++]);
    if (c >= 1 && c <= 8) {
      out.append(packed, i, c);
      i += c;
    } else if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c >= 0xC0) {
      out.push_back(' ');
      out.push_back(static_cast<char>(c ^ 0x80));
    } else if (i < packed.size()) {
      const unsigned pair = (static_cast<unsigned>(c) << 8) | static_cast<unsigned char>(packed[i++]);
      const std::size_t distance = (pair >> 3) & 0x7FF;
      const std::size_t length = (pair & 7) + 3;
      if (distance == 0 || distance > out.size()) return out;
      for (std::size_t k = 0; k < length; ++k) out.push_back(out[out.size() - distance]);
    }
  }
  return out;
}

// The text a text record holds once its trailing entries are set aside.
inline std::string RecordText(const MobiHeader& header, const std::string& record) {
  const TrailingEntries trailing = ReadTrailingEntries(record, header.extraDataFlags);
  const std::string packed = record.substr(0, trailing.textBytes);
  return header.compression == 2 ? PalmDocUncompressed(packed) : packed;
}

// A header's text, its text records joined (KF8: the raw markup).
inline std::string BookText(const PdbFile& pdb, const MobiHeader& header) {
  std::string text;
  for (std::size_t i = 1; i <= header.textRecordCount && header.recordIndex + i < pdb.records.size(); ++i) {
    text += RecordText(header, pdb.records[header.recordIndex + i]);
  }
  return text;
}

inline bool IsImageRecord(const std::string& record) {
  return record.compare(0, 3, "\xFF\xD8\xFF") == 0 || record.compare(0, 8, "\x89PNG\r\n\x1A\n") == 0 ||
         record.compare(0, 4, "GIF8") == 0;
}
inline bool IsJpeg(const std::string& record) { return record.compare(0, 3, "\xFF\xD8\xFF") == 0; }
inline bool IsPng(const std::string& record) { return record.compare(0, 8, "\x89PNG\r\n\x1A\n") == 0; }

// A JPEG's frame header (SOF): its marker (0xC0 baseline, 0xC2
// progressive...), size and number of components; nullopt when the
// segments run out before one.
struct JpegFrame {
  unsigned marker = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  unsigned components = 0;
};

inline std::optional<JpegFrame> ReadJpegFrame(const std::string& jpeg) {
  if (!IsJpeg(jpeg)) return std::nullopt;
  for (std::size_t at = 2; at + 4 <= jpeg.size();) {
    if (static_cast<unsigned char>(jpeg[at]) != 0xFF) return std::nullopt;
    const unsigned marker = static_cast<unsigned char>(jpeg[at + 1]);
    if (marker == 0xFF) {
      ++at;
      continue;
    }
    const std::size_t length = BigEndian(jpeg, at + 2, 2);
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      if (at + 10 > jpeg.size()) return std::nullopt;
      return JpegFrame{marker, BigEndian(jpeg, at + 7, 2), BigEndian(jpeg, at + 5, 2),
                       static_cast<unsigned char>(jpeg[at + 9])};
    }
    if (marker == 0xDA || length < 2) return std::nullopt;
    at += 2 + length;
  }
  return std::nullopt;
}

// The index of the first record at or after `from` that starts with
// `magic`, or nullopt.
inline std::optional<std::size_t> FindRecord(const PdbFile& pdb, const std::string& magic, std::size_t from = 0) {
  for (std::size_t i = from; i < pdb.records.size(); ++i) {
    if (pdb.records[i].compare(0, magic.size(), magic) == 0) return i;
  }
  return std::nullopt;
}

// A dual book: the KF7 header in record 0, EXTH 121 naming the KF8
// record 0, a record "BOUNDARY" just before it.
struct DualBook {
  PdbFile pdb;
  MobiHeader kf7;
  std::optional<MobiHeader> kf8;
  std::vector<std::string> problems;  // of the file, both headers and the boundary
};

inline DualBook ReadDualBook(const std::string& bytes) {
  DualBook book;
  book.pdb = ReadPdb(bytes);
  book.problems = book.pdb.problems;
  if (book.pdb.records.empty()) return book;
  book.kf7 = ReadMobiHeader(book.pdb, 0);
  for (const std::string& problem : book.kf7.problems) book.problems.push_back("record 0: " + problem);
  const std::optional<std::uint32_t> boundary = book.kf7.ExthNumber(121);
  if (!boundary || *boundary == 0xFFFFFFFF) return book;
  if (*boundary == 0 || *boundary >= book.pdb.records.size()) {
    book.problems.push_back("EXTH 121 names record " + std::to_string(*boundary) + ", which is not there");
    return book;
  }
  if (book.pdb.records[*boundary - 1] != "BOUNDARY") {
    book.problems.push_back("the record before the one EXTH 121 names is not \"BOUNDARY\"");
  }
  book.kf8 = ReadMobiHeader(book.pdb, *boundary);
  for (const std::string& problem : book.kf8->problems) {
    book.problems.push_back("KF8 record 0 (" + std::to_string(*boundary) + "): " + problem);
  }
  return book;
}

// The HD container: a "CONT" header record, then one "CRES" record per
// image (its picture after a 12-byte head) or a placeholder of four 0xA0
// bytes, a "kindle:embed" description, and a "CONTBOUNDARY" record at its
// end (KindleUnpack's processCONT and processCRES).
struct HdContainer {
  std::optional<std::size_t> header;
  std::optional<std::size_t> boundary;
  std::vector<std::string> images;  // the CRES records' pictures, in record order
  std::size_t placeholders = 0;
  bool description = false;
};

inline HdContainer ReadHdContainer(const PdbFile& pdb) {
  HdContainer container;
  for (std::size_t i = 0; i < pdb.records.size(); ++i) {
    const std::string& r = pdb.records[i];
    if (r.compare(0, 12, "CONTBOUNDARY") == 0) {
      if (container.header && !container.boundary) container.boundary = i;
    } else if (r.compare(0, 4, "CONT") == 0) {
      if (!container.header) container.header = i;
    } else if (container.header && !container.boundary) {
      if (r.compare(0, 4, "CRES") == 0) {
        container.images.push_back(r.size() >= 12 ? r.substr(12) : "");
      } else if (r == "\xA0\xA0\xA0\xA0") {
        ++container.placeholders;
      } else if (r.compare(0, 12, "kindle:embed") == 0) {
        container.description = true;
      }
    }
  }
  return container;
}

// A RESC record's text: the markup after its 16-byte head and its
// "size=...&" preamble, up to a NUL or the record's end.
inline std::string RescText(const std::string& record) {
  if (record.compare(0, 4, "RESC") != 0 || record.size() < 16) return "";
  const std::size_t start = record.find('<', 16);
  if (start == std::string::npos) return "";
  const std::size_t end = record.find('\0', start);
  return record.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The value of `name` in the tag `tag` (attributes in double or single
// quotes), or nullopt.
inline std::optional<std::string> TagAttribute(const std::string& tag, const std::string& name) {
  for (std::size_t at = tag.find(name); at != std::string::npos; at = tag.find(name, at + 1)) {
    if (at == 0 || (tag[at - 1] != ' ' && tag[at - 1] != '\t' && tag[at - 1] != '\n')) continue;
    std::size_t equals = at + name.size();
    while (equals < tag.size() && tag[equals] == ' ') ++equals;
    if (equals >= tag.size() || tag[equals] != '=') continue;
    std::size_t quote = equals + 1;
    while (quote < tag.size() && tag[quote] == ' ') ++quote;
    if (quote >= tag.size() || (tag[quote] != '"' && tag[quote] != '\'')) continue;
    const std::size_t close = tag.find(tag[quote], quote + 1);
    if (close == std::string::npos) return std::nullopt;
    return tag.substr(quote + 1, close - quote - 1);
  }
  return std::nullopt;
}

// Every tag named `name` in `markup` (from "<name" to its ">").
inline std::vector<std::string> Tags(const std::string& markup, const std::string& name) {
  std::vector<std::string> tags;
  const std::string open = "<" + name;
  for (std::size_t at = markup.find(open); at != std::string::npos; at = markup.find(open, at + 1)) {
    const std::size_t after = at + open.size();
    if (after < markup.size() && markup[after] != ' ' && markup[after] != '/' && markup[after] != '>' &&
        markup[after] != '\n' && markup[after] != '\t') {
      continue;
    }
    const std::size_t close = markup.find('>', after);
    if (close == std::string::npos) break;
    tags.push_back(markup.substr(at, close + 1 - at));
  }
  return tags;
}

// An index's first record (INDX): its entry count over all its records is
// at 0x24, the number of entry records after it at 0x18; each entry
// record's own count at 0x18 (the wiki's index description).
struct IndexRecords {
  std::uint32_t totalEntries = 0;
  std::uint32_t entryRecords = 0;
  std::uint32_t entriesInRecords = 0;  // the entry records' counts added up
  std::vector<std::string> problems;
};

inline IndexRecords ReadIndex(const PdbFile& pdb, std::size_t first) {
  IndexRecords index;
  if (first >= pdb.records.size() || pdb.records[first].compare(0, 4, "INDX") != 0) {
    index.problems.push_back("record " + std::to_string(first) + " is no INDX record");
    return index;
  }
  const std::string& head = pdb.records[first];
  index.entryRecords = BigEndian(head, 0x18, 4);
  index.totalEntries = BigEndian(head, 0x24, 4);
  const std::size_t headerLength = BigEndian(head, 4, 4);
  if (headerLength + 4 > head.size() || head.compare(headerLength, 4, "TAGX") != 0) {
    index.problems.push_back("no TAGX after the INDX header");
  }
  for (std::size_t i = 1; i <= index.entryRecords; ++i) {
    if (first + i >= pdb.records.size() || pdb.records[first + i].compare(0, 4, "INDX") != 0) {
      index.problems.push_back("entry record " + std::to_string(i) + " is no INDX record");
      return index;
    }
    const std::string& entries = pdb.records[first + i];
    const std::uint32_t count = BigEndian(entries, 0x18, 4);
    const std::size_t idxt = BigEndian(entries, 0x14, 4);
    if (idxt + 4 + 2 * static_cast<std::size_t>(count) > entries.size() || entries.compare(idxt, 4, "IDXT") != 0) {
      index.problems.push_back("entry record " + std::to_string(i) + " has no IDXT for its " +
                               std::to_string(count) + " entries");
    }
    index.entriesInRecords += count;
  }
  return index;
}

}  // namespace test_support

#endif
