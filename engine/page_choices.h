#ifndef VELLORA_ENGINE_PAGE_CHOICES_H
#define VELLORA_ENGINE_PAGE_CHOICES_H

// The page settings that are a choice among a few ways. The settings file
// and the front ends hold them as words (settings/setting_choices.h reads
// and writes those); the pixel loop sees only these values.

// What a landscape page (a double-page spread) becomes: turned upright as a
// whole, cut at its middle into two portrait pages, or both (the halves,
// then the whole turned spread).
enum class SpreadHandling { kRotate, kSplit, kBoth };

// Auto: each page's paper becomes white and its ink black before quantizing.
enum class LevelsMode { kOff, kAuto };

// Tolerant: blank removal sees through specks and marks.
enum class TrimMode { kExact, kTolerant };

#endif
