/*
 * Decides whether a PDF page is just one upright image and, if so, takes that image out without
 * rendering. ExtractSingleImage first runs the page's content through SingleImageCheck, then
 * ExtractImage looks at the image's dictionary and picks the JPEG or the lossless path, both of
 * which pull the data through ReadStream into a bounded buffer. An empty outcome sends the page to
 * the renderer, while an error fails it. Damage shows up as warnings on the shared QPDF object, so
 * its list is emptied before each step whose warnings count.
 */
#include "source/pdf_image_extract.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <exception>
#include <map>
#include <set>
#include <stdexcept>

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>

#include "engine/cimg_config.h"
#include "engine/page_limits.h"
#include "source/archive_limits.h"

namespace {

using Matrix = std::array<double, 6>;  // a b c d e f, as PDF writes them

// The product applies m first, then n. Doubling, {2 0 0 2 0 0}, times a shift by 10, {1 0 0 1 10
// 0}, gives {2 0 0 2 10 0}: x goes to 2x + 10.
Matrix Multiply(const Matrix& m, const Matrix& n) {
  return {m[0] * n[0] + m[1] * n[2],        m[0] * n[1] + m[1] * n[3],
          m[2] * n[0] + m[3] * n[2],        m[2] * n[1] + m[3] * n[3],
          m[4] * n[0] + m[5] * n[2] + n[4], m[4] * n[1] + m[5] * n[3] + n[5]};
}

// Walks a page's content and says whether all it paints is one image
// XObject, placed upright. Operators that only set state are allowed;
// anything that paints (paths, text, shadings, inline images) or whose
// effect we do not model (graphics state dictionaries, marked content does
// no harm but is rare enough to leave out) makes the page one to render.
class SingleImageCheck : public QPDFObjectHandle::ParserCallbacks {
 public:
  // Operands come before their operator, so they are gathered until one arrives and dropped once
  // it is handled. After the page is ruled out, the rest of its content is parsed but ignored.
  void handleObject(QPDFObjectHandle object) override {
    if (m_other) return;
    if (!object.isOperator()) {
      if (object.isInlineImage()) Other();
      m_operands.push_back(object);
      return;
    }
    const std::string op = object.getOperatorValue();
    if (op == "q") {
      m_saved.push_back(m_matrix);
    } else if (op == "Q") {
      // A Q without its q leaves the matrix as it is and does not rule the page out.
      if (!m_saved.empty()) {
        m_matrix = m_saved.back();
        m_saved.pop_back();
      }
    } else if (op == "cm") {
      Matrix m{};
      if (m_operands.size() != 6) return Other();
      for (std::size_t i = 0; i < 6; ++i) {
        if (!m_operands[i].isNumber()) return Other();
        m[i] = m_operands[i].getNumericValue();
      }
      // The new matrix goes on the left: it acts on the image before the ones already in force.
      m_matrix = Multiply(m, m_matrix);
    } else if (op == "Do") {
      // A second Do rules the page out, even when it draws the same image again.
      if (m_operands.size() != 1 || !m_operands[0].isName() || m_drawn) return Other();
      m_drawn = m_operands[0].getName();
      m_drawnMatrix = m_matrix;
    } else if (!IsStateOperator(op)) {
      return Other();
    }
    m_operands.clear();
  }
  void handleEOF() override {}

  // The one XObject drawn, when the page is nothing else.
  std::optional<std::string> Drawn() const {
    if (m_other || !m_drawn) return std::nullopt;
    const Matrix& m = m_drawnMatrix;
    // Upright means no skew or turn and both scales positive: {612 0 0 792 0 0} passes, {612 0 0
    // -792 0 792} is flipped and does not. The comparison with 0 is exact, so the slightest tilt
    // means rendering.
    if (m[1] != 0 || m[2] != 0 || m[0] <= 0 || m[3] <= 0) return std::nullopt;
    return m_drawn;
  }

 private:
  static bool IsStateOperator(const std::string& op) {
    static const std::set<std::string> kState = {"w",  "J",  "j",  "M",  "d",  "ri", "i",
                                                 "g",  "G",  "rg", "RG", "k",  "K",  "cs",
                                                 "CS", "sc", "SC", "scn", "SCN", "BX", "EX"};
    return kState.count(op) > 0;
  }
  void Other() {
    m_other = true;
    m_operands.clear();
  }

  std::vector<QPDFObjectHandle> m_operands;
  std::vector<Matrix> m_saved;
  Matrix m_matrix{1, 0, 0, 1, 0, 0};
  Matrix m_drawnMatrix{};
  std::optional<std::string> m_drawn;
  bool m_other = false;
};

// Collects a stream's bytes up to `limit`. Past it, it stops the decoding
// (a Flate bomb must not be inflated to the end) and remembers why.
class BoundedBytes : public Pipeline {
 public:
  BoundedBytes(std::vector<unsigned char>& bytes, std::size_t limit)
      : Pipeline("bounded bytes", nullptr), m_bytes(bytes), m_limit(limit) {}
  void write(unsigned char const* data, size_t length) override {
    // Cannot wrap below zero: the buffer starts empty and is never filled past the limit. With a
    // limit of 100 and 90 bytes held, a write of 20 keeps 10 and throws; a write of 10 fits, and
    // the stream does not count as full.
    const std::size_t room = m_limit - m_bytes.size();
    m_bytes.insert(m_bytes.end(), data, data + std::min(room, length));
    if (length > room) {
      m_full = true;
      throw std::length_error("stream longer than wanted");
    }
  }
  void finish() override {}
  bool Full() const { return m_full; }

 private:
  std::vector<unsigned char>& m_bytes;
  const std::size_t m_limit;
  bool m_full = false;
};

// The names in the order they are applied; none for an unfiltered stream. A "?" stands for
// anything that is not a name and matches no filter ExtractImage accepts, so such a page is
// rendered.
std::vector<std::string> FilterNames(QPDFObjectHandle dict) {
  QPDFObjectHandle filter = dict.getKey("/Filter");
  std::vector<std::string> names;
  if (filter.isName()) {
    names.push_back(filter.getName());
  } else if (filter.isArray()) {
    for (int i = 0; i < filter.getArrayNItems(); ++i) {
      QPDFObjectHandle item = filter.getArrayItem(i);
      names.push_back(item.isName() ? item.getName() : "?");
    }
  } else if (!filter.isNull()) {
    names.push_back("?");
  }
  return names;
}

// Samples a pixel for colour spaces whose samples mean what PNG's and
// JPEG's do; 0 for any other.
int ColourComponents(QPDFObjectHandle space) {
  if (space.isName()) {
    const std::string name = space.getName();
    if (name == "/DeviceGray") return 1;
    if (name == "/DeviceRGB") return 3;
    return 0;
  }
  // The array families accepted here have exactly two items, the name and its dictionary or
  // profile. An indexed space has four and gives 0.
  if (!space.isArray() || space.getArrayNItems() != 2 || !space.getArrayItem(0).isName()) return 0;
  const std::string family = space.getArrayItem(0).getName();
  if (family == "/CalGray") return 1;
  if (family == "/CalRGB") return 3;
  if (family != "/ICCBased") return 0;
  QPDFObjectHandle profile = space.getArrayItem(1);
  if (!profile.isStream()) return 0;
  QPDFObjectHandle n = profile.getDict().getKey("/N");
  if (!n.isInteger()) return 0;
  // An ICC profile counts by its number of components alone: 4, as for CMYK, gives 0.
  const long long components = n.getIntValue();
  return components == 1 || components == 3 ? static_cast<int>(components) : 0;
}

std::optional<std::string> NewWarning(QPDF& qpdf) {
  // getWarnings hands over the list and clears it, so a warning is reported once and the next call
  // sees only what came after.
  const std::vector<QPDFExc> warnings = qpdf.getWarnings();
  if (warnings.empty()) return std::nullopt;
  return std::string(warnings.front().what());
}

// Pipes the stream through `decodeLevel` into at most `limit` bytes.
// Returns the error the page fails with, if any; `full` tells whether the
// stream went on past the limit.
std::optional<std::string> ReadStream(QPDF& qpdf, QPDFObjectHandle image,
                                      qpdf_stream_decode_level_e decodeLevel, std::size_t limit,
                                      std::vector<unsigned char>& bytes, bool& full) {
  qpdf.getWarnings();  // earlier warnings are not this stream's
  BoundedBytes sink(bytes, limit);
  bool ok = false;
  try {
    // The first false keeps qpdf from suppressing warnings, which are how damaged data is noticed
    // below.
    ok = image.pipeStreamData(&sink, nullptr, 0, decodeLevel, false, false);
  } catch (const std::length_error&) {
    // Only the sink's own exception is expected here. A length_error from elsewhere goes on to
    // ExtractSingleImage, which turns it into the page's error.
    ok = sink.Full();
    if (!ok) throw;
  }
  full = sink.Full();
  // qpdf reports a stream cut short by our limit as a decoding fault: not one.
  std::optional<std::string> warning = NewWarning(qpdf);
  // Being full is not an error here, as its meaning is the caller's: ExtractJpeg fails the page,
  // ExtractLossless ignores the surplus.
  if (full) return std::nullopt;
  if (warning) return warning;
  if (!ok) return std::string("qpdf could not read the page's image");
  return std::nullopt;
}

ExtractOutcome Fail(std::string reason) {
  ExtractOutcome outcome;
  outcome.error = std::move(reason);
  return outcome;
}

ExtractOutcome Image(std::vector<unsigned char> bytes, VImage pixels, const char* extension) {
  ExtractOutcome outcome;
  outcome.image = ExtractedImage{std::move(bytes), std::move(pixels), extension};
  return outcome;
}

ExtractOutcome ExtractJpeg(QPDF& qpdf, QPDFObjectHandle image) {
  std::vector<unsigned char> bytes;
  bool full = false;
  // Without decoding, the bytes that arrive are the JPEG file itself.
  if (auto error = ReadStream(qpdf, image, qpdf_dl_none, kMaxPageBytes, bytes, full)) {
    return Fail(*error);
  }
  if (full) return Fail(PageTooLargeReason());
  return Image(std::move(bytes), {}, ".jpg");
}

ExtractOutcome ExtractLossless(QPDF& qpdf, QPDFObjectHandle image, int components, int bits) {
  QPDFObjectHandle dict = image.getDict();
  const long long width = dict.getKey("/Width").getIntValue();
  const long long height = dict.getKey("/Height").getIntValue();
  // Checked before anything is allocated from these sizes. ExtractImage has already made sure that
  // both are positive, so the casts keep their value.
  if (ExceedsPageLimit(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height))) {
    return Fail(PageLimitReason(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height)));
  }
  // Each row starts on a whole byte: 10 pixels of 1 bit take (10 + 7) / 8 = 2 bytes, 10 RGB pixels
  // of 8 bits take (240 + 7) / 8 = 30.
  const std::size_t rowBytes =
      (static_cast<std::size_t>(width) * static_cast<std::size_t>(components * bits) + 7) / 8;
  const std::size_t wanted = rowBytes * static_cast<std::size_t>(height);
  std::vector<unsigned char> samples;
  samples.reserve(wanted);
  bool full = false;
  // This level undoes run-length coding as well as Flate, LZW and the ASCII filters, but nothing
  // lossy. The limit is exactly the bytes needed, so extra data after the last row is dropped,
  // while too little fails the page below.
  if (auto error = ReadStream(qpdf, image, qpdf_dl_specialized, wanted, samples, full)) {
    return Fail(*error);
  }
  if (samples.size() < wanted) {
    return Fail("the page's image holds " + std::to_string(samples.size()) + " bytes, not the " +
                std::to_string(wanted) + " its size needs");
  }
  VImage pixels(static_cast<unsigned>(width), static_cast<unsigned>(height), 1,
                static_cast<unsigned>(components));
  for (long long y = 0; y < height; ++y) {
    const unsigned char* row = samples.data() + static_cast<std::size_t>(y) * rowBytes;
    for (long long x = 0; x < width; ++x) {
      for (int c = 0; c < components; ++c) {
        unsigned char value;
        if (bits == 8) {
          value = row[static_cast<std::size_t>(x) * static_cast<std::size_t>(components) +
                      static_cast<std::size_t>(c)];
        } else {
          // The leftmost pixel is the highest bit: x = 10 is in byte 1, shifted right by 7 - 2 =
          // 5. A set bit is white, as in DeviceGray.
          const bool set = (row[static_cast<std::size_t>(x) / 8] >> (7 - x % 8)) & 1;
          value = set ? 255 : 0;
        }
        pixels(static_cast<unsigned>(x), static_cast<unsigned>(y), 0, static_cast<unsigned>(c)) =
            value;
      }
    }
  }
  return Image({}, std::move(pixels), ".png");
}

ExtractOutcome ExtractImage(QPDF& qpdf, QPDFObjectHandle image) {
  QPDFObjectHandle dict = image.getDict();
  // Each of these would make the painted picture differ from the stored samples. Absent, false and
  // 0 count as not set; any /Decode array, even one that changes nothing, sends the page to
  // rendering.
  for (const char* changesPixels : {"/ImageMask", "/Mask", "/SMask", "/Decode", "/SMaskInData"}) {
    QPDFObjectHandle value = dict.getKey(changesPixels);
    if (!value.isNull() && !(value.isBool() && !value.getBoolValue()) &&
        !(value.isInteger() && value.getIntValue() == 0)) {
      return {};
    }
  }
  const int components = ColourComponents(dict.getKey("/ColorSpace"));
  QPDFObjectHandle bitsObject = dict.getKey("/BitsPerComponent");
  QPDFObjectHandle width = dict.getKey("/Width");
  QPDFObjectHandle height = dict.getKey("/Height");
  if (components == 0 || !bitsObject.isInteger() || !width.isInteger() || !height.isInteger() ||
      width.getIntValue() <= 0 || height.getIntValue() <= 0 || width.getIntValue() > kMaxPngSide ||
      height.getIntValue() > kMaxPngSide) {
    return {};
  }
  const long long bits = bitsObject.getIntValue();
  const std::vector<std::string> filters = FilterNames(dict);
  // Only a lone /DCTDecode qualifies. A JPEG wrapped in another filter falls through to the loop
  // below, where /DCTDecode is not in the list, and is rendered.
  if (filters == std::vector<std::string>{"/DCTDecode"}) {
    QPDFObjectHandle parms = dict.getKey("/DecodeParms");
    if (parms.isArray() && parms.getArrayNItems() == 1) parms = parms.getArrayItem(0);
    // /ColorTransform is an instruction kept in the PDF, which the JPEG's bytes would not carry
    // along.
    if (bits != 8 || (parms.isDictionary() && parms.hasKey("/ColorTransform"))) return {};
    return ExtractJpeg(qpdf, image);
  }
  static const std::set<std::string> kLossless = {"/FlateDecode",     "/LZWDecode",
                                                  "/RunLengthDecode", "/ASCIIHexDecode",
                                                  "/ASCII85Decode",   "/Fl",
                                                  "/LZW",             "/RL",
                                                  "/AHx",             "/A85"};
  // An image with no filter passes this loop and is read as raw samples.
  for (const std::string& filter : filters) {
    if (kLossless.count(filter) == 0) return {};
  }
  if (!(bits == 8 || (bits == 1 && components == 1))) return {};
  return ExtractLossless(qpdf, image, components, static_cast<int>(bits));
}

}  // namespace

// Failures are split by when they happen. An exception while the page is still being judged means
// rendering it; once it is known to be a single image, an exception becomes the page's error.
ExtractOutcome ExtractSingleImage(QPDF& qpdf, QPDFPageObjectHelper& page) {
  QPDFObjectHandle image;
  try {
    QPDFObjectHandle rotate = page.getAttribute("/Rotate", false);
    // A full turn, such as 360, leaves the page as it is and passes.
    if (rotate.isInteger() && rotate.getIntValue() % 360 != 0) return {};
    const std::map<std::string, QPDFObjectHandle> images = page.getImages();
    // Counts the images in the page's resources, drawn or not, so an unused second one also leads
    // to rendering.
    if (images.size() != 1) return {};
    qpdf.getWarnings();
    SingleImageCheck check;
    page.parseContents(&check);
    // A content stream qpdf had to repair may paint what it lost: rendered,
    // the page shows whatever is left of it.
    if (NewWarning(qpdf)) return {};
    const std::optional<std::string> drawn = check.Drawn();
    // The name drawn may belong to a form XObject instead of the image, and a form can paint
    // anything.
    if (!drawn || images.begin()->first != *drawn) return {};
    image = images.begin()->second;
  } catch (const std::exception&) {
    return {};
  }
  try {
    return ExtractImage(qpdf, image);
  } catch (const std::exception& error) {
    return Fail(error.what());
  }
}
