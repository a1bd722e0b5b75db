#include "engine/webp_reader.h"

#include <webp/decode.h>
#include <webp/demux.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/deinterleave.h"
#include "engine/page_error.h"
#include "engine/page_limits.h"

namespace {

// libwebp has no text for its status codes; these are its own names.
std::string StatusText(VP8StatusCode status) {
  switch (status) {
    case VP8_STATUS_OK: return "ok";
    case VP8_STATUS_OUT_OF_MEMORY: return "out of memory";
    case VP8_STATUS_INVALID_PARAM: return "invalid parameter";
    case VP8_STATUS_BITSTREAM_ERROR: return "bitstream error";
    case VP8_STATUS_UNSUPPORTED_FEATURE: return "unsupported feature";
    case VP8_STATUS_SUSPENDED: return "suspended";
    case VP8_STATUS_USER_ABORT: return "user abort";
    case VP8_STATUS_NOT_ENOUGH_DATA: return "not enough data";
  }
  return "unknown status " + std::to_string(static_cast<int>(status));
}

VImage DecodeStill(const std::string& name, const unsigned char* data, std::size_t size, int width,
                   int height, int channels) {
  const std::size_t stride = static_cast<std::size_t>(width) * channels;
  std::vector<std::uint8_t> pixels(stride * height);
  WebPDecoderConfig config;
  if (!WebPInitDecoderConfig(&config)) throw PageError(name, "cannot start the WebP decoder");
  config.output.colorspace = channels == 4 ? MODE_RGBA : MODE_RGB;
  config.output.is_external_memory = 1;
  config.output.u.RGBA.rgba = pixels.data();
  config.output.u.RGBA.stride = static_cast<int>(stride);
  config.output.u.RGBA.size = pixels.size();
  const VP8StatusCode status = WebPDecode(data, size, &config);
  WebPFreeDecBuffer(&config.output);  // external memory: frees nothing of ours
  if (status != VP8_STATUS_OK) throw PageError(name, "invalid WebP file: " + StatusText(status));

  VImage image(width, height, 1, channels);
  for (int y = 0; y < height; ++y) DeinterleaveRow(pixels.data() + stride * y, y, image);
  return image;
}

struct AnimDecoderDeleter {
  void operator()(WebPAnimDecoder* decoder) const { WebPAnimDecoderDelete(decoder); }
};

// The animation decoder always gives RGBA canvases; a file without alpha
// keeps only the colour samples.
VImage DecodeFirstFrame(const std::string& name, const unsigned char* data, std::size_t size,
                        int channels) {
  WebPAnimDecoderOptions options;
  if (!WebPAnimDecoderOptionsInit(&options)) throw PageError(name, "cannot start the WebP decoder");
  options.color_mode = MODE_RGBA;
  options.use_threads = 0;
  const WebPData input = {data, size};
  std::unique_ptr<WebPAnimDecoder, AnimDecoderDeleter> decoder(WebPAnimDecoderNew(&input, &options));
  if (!decoder) throw PageError(name, "invalid WebP animation");
  WebPAnimInfo info;
  std::uint8_t* canvas = nullptr;
  int timestamp = 0;
  if (!WebPAnimDecoderGetInfo(decoder.get(), &info) || info.frame_count == 0 ||
      !WebPAnimDecoderGetNext(decoder.get(), &canvas, &timestamp)) {
    throw PageError(name, "invalid WebP animation: its first frame cannot be decoded");
  }
  const int width = static_cast<int>(info.canvas_width);
  const int height = static_cast<int>(info.canvas_height);
  VImage image(width, height, 1, channels);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* pixel = canvas + static_cast<std::size_t>(y) * width * 4;
    for (int x = 0; x < width; ++x, pixel += 4) {
      for (int c = 0; c < channels; ++c) image(x, y, 0, c) = pixel[c];
    }
  }
  return image;
}

}  // namespace

DecodedPage DecodeWebpBytes(const std::string& name, const unsigned char* data, std::size_t size) {
  WebPBitstreamFeatures features;
  const VP8StatusCode status = WebPGetFeatures(data, size, &features);
  if (status != VP8_STATUS_OK) throw PageError(name, "invalid WebP file: " + StatusText(status));
  if (features.width <= 0 || features.height <= 0) throw PageError(name, "invalid WebP file: no pixels");
  if (ExceedsPageLimit(features.width, features.height)) {
    throw PageError(name, PageLimitReason(features.width, features.height));
  }
  const int channels = features.has_alpha ? 4 : 3;
  DecodedPage page;
  page.image = features.has_animation
                   ? DecodeFirstFrame(name, data, size, channels)
                   : DecodeStill(name, data, size, features.width, features.height, channels);
  return page;
}
