#include "book/mobi_resc.h"

#include <cstdio>

#include "book/azw3_text.h"
#include "book/pdb_bytes.h"

namespace {

const char kLeft[] = "page-spread-left";
const char kRight[] = "page-spread-right";

}  // namespace

std::vector<std::string> PageSpreads(const std::vector<int>& halves, bool rightToLeft) {
  // Read right to left, a spread's first half is its right one.
  const std::string firstHalf = rightToLeft ? kRight : kLeft;
  std::vector<std::string> spreads;
  std::string side = rightToLeft ? kLeft : kRight;
  for (const int half : halves) {
    if (half == 1) side = firstHalf;
    spreads.push_back(side);
    side = side == kLeft ? kRight : kLeft;
  }
  return spreads;
}

std::string RescRecord(const std::vector<std::string>& spreads, bool rightToLeft) {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><package xmlns=\"http://www.idpf.org/2007/opf\" "
      "version=\"3.0\"><spine page-progression-direction=\"";
  xml += rightToLeft ? "rtl" : "ltr";
  xml += "\" toc=\"ncx\">";
  for (std::size_t i = 0; i < spreads.size(); ++i) {
    char itemref[160];
    std::snprintf(itemref, sizeof itemref,
                  "<itemref idref=\"page%04zu\" skelid=\"%zu\" properties=\"%s\"/>", i, i,
                  spreads[i].c_str());
    xml += itemref;
  }
  xml += "</spine></package>";
  std::string out = "RESC";
  PutU32(out, 16);  // header bytes
  PutU32(out, 1);
  PutU32(out, 0);
  out += "size=" + Kf8Base32(xml.size()) + "&version=1&type=1";
  out += xml;
  out.push_back('\0');
  return out;
}
