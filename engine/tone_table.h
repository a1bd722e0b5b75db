#ifndef VELLORA_ENGINE_TONE_TABLE_H
#define VELLORA_ENGINE_TONE_TABLE_H

#include <array>

#include "engine/cimg_config.h"

// A mapping of the 256 gray values onto themselves, applied by lookup.
using ToneTable = std::array<unsigned char, 256>;

ToneTable IdentityToneTable();

// `second` applied to what `first` gives.
ToneTable ComposeToneTables(const ToneTable& first, const ToneTable& second);

// Every sample of every channel through the table.
void ApplyToneTable(VImage& page, const ToneTable& table);

#endif
