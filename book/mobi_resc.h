#ifndef VELLORA_BOOK_MOBI_RESC_H
#define VELLORA_BOOK_MOBI_RESC_H

#include <string>
#include <vector>

// A KF8 book carries its spine's page-spread properties only in its RESC
// record (KindleUnpack's reading of it; Amazon's guidelines ask every page
// of a fixed-layout comic for one, for the two-page and panel views).

// Each page's side, in reading order: the first page where a book opens
// (on the right when read left to right, on the left when read right to
// left), then the sides alternate, except that the first half of a split
// spread (`halves[i]` 1, its second half 2) always takes the side that
// puts the two halves facing each other. "page-spread-left" or "-right".
std::vector<std::string> PageSpreads(const std::vector<int>& halves, bool rightToLeft);

// The RESC record: its 16 bytes of header, a size field and the spine,
// one itemref per page (skelid: the page's skeleton) with its spread.
std::string RescRecord(const std::vector<std::string>& spreads, bool rightToLeft);

#endif
