#ifndef VELLORA_BOOK_AZW3_TEXT_H
#define VELLORA_BOOK_AZW3_TEXT_H

#include <string>
#include <vector>

#include "book/azw3_index.h"
#include "book/page_summary.h"

// The text of a fixed-layout KF8 book: one XHTML document per page, each
// stored as a skeleton (the document without its body's content) followed
// by one fragment (the page's image, at its pixel size), and the skeleton
// and fragment tables that put them together again (MobileRead's "KF8"
// page). Page i shows resource i + 1 ("kindle:embed:" in base 32).
//
// The text is ASCII only (other characters as character references), so
// cutting it into records never splits a character and the records need
// no trailing entries.
struct Kf8Text {
  std::string text;
  std::vector<IndexEntry> skeletons;
  std::vector<IndexEntry> fragments;
  IndexStrings fragmentSelectors;
};

// How the pages are laid out: on the page's own size (screen 0 x 0), or on
// a screen of that size, each page centred on it at its pixel size; and
// the images' type.
struct Kf8PageLayout {
  int screenWidth = 0;
  int screenHeight = 0;
  const char* mime = "image/png";
};

Kf8Text PageText(const std::string& title, const std::vector<PageSummary>& pages,
                 const Kf8PageLayout& layout = {});

// The index tables' tags: the skeleton's fragment count and its position
// and length; the fragment's selector (a string), file number, sequence
// number and position and length.
std::vector<IndexTag> SkeletonTags();
std::vector<IndexTag> FragmentTags();

// A number as KF8 writes it, in base 32 (digits 0-9 then A-V), with
// leading zeros to at least `width` digits.
std::string Kf8Base32(std::size_t value, std::size_t width = 0);

#endif
