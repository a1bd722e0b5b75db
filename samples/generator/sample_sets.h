#ifndef VELLORA_SAMPLES_GENERATOR_SAMPLE_SETS_H
#define VELLORA_SAMPLES_GENERATOR_SAMPLE_SETS_H

#include <filesystem>
#include <vector>

// The two sets of pages the generator writes. Every page's content follows
// from its file name alone, so adding a page to a set changes no other page.

struct WrittenPage {
  std::filesystem::path path;
  int width = 0;
  int height = 0;
  int channels = 0;
};

// The small folder tree committed under samples/pages: two volumes, an
// extras subfolder and a title page at the top, at 800 x 1200 per page
// times `scale`, with light scanner noise so the files stay small.
std::vector<WrittenPage> WriteSampleTree(const std::filesystem::path& root, double scale);

// `count` pages of common scan sizes in one folder, with full scanner
// noise: in every twelve, nine gray PNG pages of 1600 x 2400, two colour
// JPEG pages of 2000 x 3000 and one gray JPEG spread of 3200 x 2400 (all
// times `scale`).
std::vector<WrittenPage> WriteBenchSet(const std::filesystem::path& root, int count, double scale);

#endif
