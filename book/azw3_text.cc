#include "book/azw3_text.h"

#include <glib.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "book/xml_text.h"

namespace {

std::string Padded(unsigned value, const char* prefix) {
  char name[32];
  std::snprintf(name, sizeof name, "%s%010u", prefix, value);
  return name;
}

// Escaped XML text with every character past ASCII as a character reference.
std::string AsciiXml(const std::string& text) {
  const std::string xml = XmlText(text);  // valid UTF-8 from here on
  std::string out;
  for (const char* at = xml.c_str(); *at != '\0'; at = g_utf8_next_char(at)) {
    const gunichar c = g_utf8_get_char(at);
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else {
      out += "&#" + std::to_string(c) + ";";
    }
  }
  return out;
}

}  // namespace

std::string Kf8Base32(std::size_t value, std::size_t width) {
  static constexpr char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUV";
  std::string out;
  do {
    out.insert(out.begin(), kDigits[value % 32]);
    value /= 32;
  } while (value != 0);
  if (out.size() < width) out.insert(0, width - out.size(), '0');
  return out;
}

std::vector<IndexTag> SkeletonTags() { return {{1, 1, 0x03}, {6, 2, 0x0C}}; }

std::vector<IndexTag> FragmentTags() {
  return {{2, 1, 0x01}, {3, 1, 0x02}, {4, 1, 0x04}, {6, 2, 0x08}};
}

Kf8Text PageText(const std::string& title, const std::vector<PageSummary>& pages,
                 const Kf8PageLayout& layout) {
  Kf8Text out;
  const std::string name = AsciiXml(title);
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const unsigned page = static_cast<unsigned>(i);
    const std::string w = std::to_string(pages[i].width);
    const std::string h = std::to_string(pages[i].height);
    const bool onScreen = layout.screenWidth > 0 && layout.screenHeight > 0;
    const std::string sw = onScreen ? std::to_string(layout.screenWidth) : w;
    const std::string sh = onScreen ? std::to_string(layout.screenHeight) : h;
    // A page smaller than the screen sits in its middle, at its own size.
    std::string place;
    if (onScreen) {
      place = "position:absolute;left:" +
              std::to_string(std::max(0, (layout.screenWidth - pages[i].width) / 2)) + "px;top:" +
              std::to_string(std::max(0, (layout.screenHeight - pages[i].height) / 2)) + "px;";
    }
    // Each page's elements get their own ids ("aid"), which the fragment
    // table's selector points at.
    const std::string bodyId = Kf8Base32(2 * page, 1);
    const std::string divId = Kf8Base32(2 * page + 1, 1);
    const std::string head =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>" + name +
        "</title><meta name=\"viewport\" content=\"width=" + sw + ", height=" + sh +
        "\"/></head><body aid=\"" + bodyId + "\" style=\"margin:0;padding:0;width:" + sw +
        "px;height:" + sh + "px;\">";
    const std::string skeleton = head + "</body></html>";
    const std::string fragment =
        "<div aid=\"" + divId + "\" style=\"" + place + "margin:0;padding:0;width:" + w +
        "px;height:" + h + "px;\"><img src=\"kindle:embed:" + Kf8Base32(page + 1, 4) + "?mime=" +
        layout.mime + "\" width=\"" + w + "\" height=\"" + h +
        "\" style=\"display:block;margin:0;width:" + w + "px;height:" + h + "px;\" alt=\"\"/></div>";

    const auto skeletonAt = static_cast<std::uint32_t>(out.text.size());
    out.skeletons.push_back({Padded(page, "SKEL"),
                             {1, skeletonAt, static_cast<std::uint32_t>(skeleton.size())}});
    const std::uint32_t selector = out.fragmentSelectors.Add("P-//*[@aid='" + bodyId + "']");
    // The fragment goes where the body's content belongs, counted in the
    // book's whole text; its own position is counted from the end of its skeleton.
    out.fragments.push_back({Padded(skeletonAt + static_cast<std::uint32_t>(head.size()), ""),
                             {selector, page, page, 0, static_cast<std::uint32_t>(fragment.size())}});
    out.text += skeleton;
    out.text += fragment;
  }
  return out;
}
