#include "book/mobi_container.h"

#include "book/exth_block.h"
#include "book/pdb_bytes.h"

namespace {

constexpr std::uint32_t kUtf8 = 65001;
constexpr std::size_t kExthAt = 48;

std::string Resolution(int width, int height) {
  return std::to_string(width) + "x" + std::to_string(height);
}

}  // namespace

std::string ContainerHeader(std::uint32_t records, std::uint32_t images, int screenWidth,
                            int screenHeight) {
  ExthBlock exth;
  exth.AddNumber(125, images);  // the images it holds
  exth.AddText(126, Resolution(screenWidth, screenHeight));
  const std::string block = exth.Bytes();
  std::string out = "CONT";
  PutU32(out, static_cast<std::uint32_t>(kExthAt + block.size()));
  PutU32(out, records);
  PutU32(out, kUtf8);
  PutU32(out, 0);
  PutU32(out, images);
  out.resize(kExthAt, '\0');
  out += block;
  return out;
}

std::string CresPrefix() { return std::string("CRES") + std::string(8, '\0'); }

std::string NoHdImageRecord() { return std::string(4, '\xA0'); }

std::string ContainerBoundary() { return "CONTBOUNDARY"; }

std::string HdContainersInfo(int screenWidth, int screenHeight, std::uint32_t records) {
  return Resolution(screenWidth, screenHeight) + ":0-" + std::to_string(records - 1) + "|";
}
