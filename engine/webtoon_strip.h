#ifndef VELLORA_ENGINE_WEBTOON_STRIP_H
#define VELLORA_ENGINE_WEBTOON_STRIP_H

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/cimg_config.h"

// A webtoon's pages (long vertical strips) joined in reading order into one
// strip, then cut into pages of the device's aspect between panels
// (webtoon_cuts.h).
//
// The strip is as wide as its widest page; narrower pages are scaled up to
// that width, so no page loses detail before the conversion scales each
// cut page to the screen. It is gray when every page is (a gray page with
// alpha gives its gray), else colour (the first three channels; a gray page
// is repeated in each). The pages are held once, as decoded, and a strip
// that would have more pixels than a page may (page_limits.h) is refused.
class WebtoonStrip {
 public:
  explicit WebtoonStrip(int pageCount);

  // Decodes the page at `position` (0 .. pageCount - 1) with the page
  // reader; `entry` picks its decoder and names it in messages. A page the
  // reader refuses is left out (LeftOut says why). False once the strip is
  // refused (Error() says why); later pages are then ignored.
  bool AddPage(int position, const std::string& entry, const unsigned char* data,
               std::size_t size);
  // The same for a page its source has decoded already.
  bool AddDecodedPage(int position, const std::string& entry, VImage page);
  // The page at `position` could not be read: the strip is joined without
  // it, the pages before and after it meeting where it would have been.
  void LeaveOut(int position, std::string reason);
  // Refuses the strip.
  void Refuse(std::string reason);

  struct LeftOutPage {
    int position;
    std::string reason;  // the reader's message, which starts with the page's entry
  };
  // The pages left out, in the order they were; none once refused.
  const std::vector<LeftOutPage>& LeftOut() const { return m_leftOut; }

  // Cuts the strip into pages of deviceWidth:deviceHeight at the strip's
  // width, each an image of the strip's channels, as decoded: the converter
  // takes them as they are. A page
  // cut short at a gap is filled out to the full height with that gap's
  // colour (white after a page whose last row is drawing), so every page
  // keeps the device's portrait shape and none is taken for a spread.
  // `interpolation` is CImg's, for the pages scaled to the strip's width.
  // Empty when refused, or when a page was neither added nor left out, or
  // when every page was left out, or when `stopped`
  // says so between pages (a long strip takes a while to cut). The strip's
  // pages are let go as the cuts pass them.
  std::vector<VImage> Cut(
      int deviceWidth, int deviceHeight, int interpolation,
      const std::function<bool()>& stopped = [] { return false; });

  const std::optional<std::string>& Error() const { return m_error; }

 private:
  bool Join(int interpolation);
  std::vector<VImage> CutJoined(int deviceWidth, int deviceHeight,
                                                    const std::function<bool()>& stopped);

  std::vector<VImage> m_pieces;    // by position; as decoded until joined
  std::vector<int> m_pieceTops;    // joined: each piece's first row in the strip
  std::vector<bool> m_isLeftOut;   // by position; joined, by piece (none)
  std::vector<LeftOutPage> m_leftOut;
  std::optional<std::string> m_error;
};

#endif
