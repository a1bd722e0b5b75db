#ifndef VELLORA_BOOK_EXTH_BLOCK_H
#define VELLORA_BOOK_EXTH_BLOCK_H

#include <cstdint>
#include <string>

// The EXTH block of a Kindle book's first record: what the book says about
// itself, as numbered records in the order added (MobileRead's EXTH table
// names the numbers). Text is stored as UTF-8; bytes that are not valid
// UTF-8 become U+FFFD, so one stray byte cannot spoil the whole block.
class ExthBlock {
 public:
  void AddText(std::uint32_t type, const std::string& text);
  void AddNumber(std::uint32_t type, std::uint32_t value);
  // "EXTH", its length, the record count and the records, padded to four bytes.
  std::string Bytes() const;

 private:
  void Add(std::uint32_t type, const std::string& data);

  std::string m_records;
  std::uint32_t m_count = 0;
};

#endif
