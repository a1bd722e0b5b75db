#ifndef VELLORA_ENGINE_MARGIN_DUST_H
#define VELLORA_ENGINE_MARGIN_DUST_H

#include <vector>

// Dust on a scan: specks of a few pixels, strewn about one here, one there.
// The marks of a drawing that are as small come in numbers close together
// (the dots of a screentone, of a dotted line, the dot of an i beside its
// stem, a full stop beside its word), so a speck is dust only where it lies
// alone.
//
// A speck is a connected part (its eight neighbours) of the marked pixels
// of at most `area` pixels whose box is at most `across` pixels wide and
// tall: one fleck of dust, or two that overlap. Specks whose boxes come
// within `reach` pixels of each other's pixels are one cluster; specks in
// line (sharing a row or a column) within three times that reach are one
// line. A speck is dust unless it comes within `reach` of a larger part (a
// line, a letter, a panel), its cluster holds more than `cluster` specks (a
// screentone) or its line six specks or more (a dotted line).
// A part of the page: columns [left, right), rows [top, bottom).
struct PageArea {
  int left, top, right, bottom;
};

struct DustLimits {
  int across;
  int area;
  int reach;
  int cluster;
  // A larger part holds specks only when it reaches into this area: the
  // lines and shadows a scanner leaves along the page's edges, outside it,
  // hold none.
  PageArea holding;
};

// The limits for a page of this size, from a fleck's side of 0.2 % of the
// longer side (4 pixels at least): a speck twice that across and of one and
// a half times its square, a reach of 0.4 % (6 pixels at least), three
// specks to a cluster, every larger part holding. A fleck of dust is about
// the same share of a page scanned at any resolution; a screentone's dots
// lie closer than that reach at any but the coarsest pitch, a dotted line's
// closer than three times.
DustLimits DustLimitsFor(int width, int height);

// How far from a speck what decides whether it is dust may lie.
int DustSight(DustLimits limits);

// Pixels [first, end) of row y.
struct DustRun {
  int y, first, end;
};

// Clears `bit` of the pixels of every speck of dust, and returns them;
// `map` holds width x height bytes, row after row, and a pixel is marked
// when its `bit` is set.
// The pixels in `alone` are taken for blank and left as they are (where
// dust can do no harm, so that no time goes on it); a speck further than
// DustSight from it is judged as on the whole page. A map with more runs
// of marked pixels than an eighth of its pixels (and a million) is noise
// or texture through and through, no scan with dust in its margins: it is
// left as it is.
std::vector<DustRun> ClearDust(std::vector<unsigned char>& map, int width, int height, unsigned char bit,
                               DustLimits limits, PageArea alone = {0, 0, 0, 0});

#endif
