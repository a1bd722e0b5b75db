#include "engine/tone_table.h"

ToneTable IdentityToneTable() {
  ToneTable table{};
  for (int value = 0; value < 256; ++value) table[value] = static_cast<unsigned char>(value);
  return table;
}

ToneTable ComposeToneTables(const ToneTable& first, const ToneTable& second) {
  ToneTable table{};
  for (int value = 0; value < 256; ++value) table[value] = second[first[value]];
  return table;
}

void ApplyToneTable(VImage& page, const ToneTable& table) {
  for (unsigned char& sample : page) sample = table[sample];
}
