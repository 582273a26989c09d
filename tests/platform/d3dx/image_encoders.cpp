/*
 * Turns a d3dx::ArgbImage into encoded image files for tests. PNG, JPEG and TGA come from
 * stb_image_write, grey and CMYK JPEG from libjpeg-turbo, and interlaced or filtered PNG is
 * assembled by hand. Every path first unpacks the 32-bit ARGB pixels into byte samples (Rgba, or
 * Red for grey). The stb writers stream into a vector through Append. The hand-built PNGs make
 * their own scanlines, and PngOfScanlines deflates them with zlib and frames them in chunks.
 * Picture makes an image to feed them.
 */
#include "tests/platform/d3dx/image_encoders.h"

#include <turbojpeg.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace d3dx_test {
namespace {

// Reorders each pixel into R, G, B, A memory order: 0x80FF2010 becomes FF 20 10 80.
std::vector<uint8_t> Rgba(const d3dx::ArgbImage& image) {
  std::vector<uint8_t> rgba;
  rgba.reserve(image.pixels.size() * 4);
  for (uint32_t argb : image.pixels) {
    rgba.push_back(static_cast<uint8_t>(argb >> 16));
    rgba.push_back(static_cast<uint8_t>(argb >> 8));
    rgba.push_back(static_cast<uint8_t>(argb));
    rgba.push_back(static_cast<uint8_t>(argb >> 24));
  }
  return rgba;
}

// Callback for the stb writers, which hand over the encoded file in pieces; context is the vector
// passed beside it.
void Append(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<uint8_t>*>(context);
  auto* bytes = static_cast<const uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + size);
}

int Width(const d3dx::ArgbImage& image) { return static_cast<int>(image.width); }
int Height(const d3dx::ArgbImage& image) { return static_cast<int>(image.height); }

// The red channel alone, one byte a pixel, is what the grey encoders store as the grey sample.
std::vector<uint8_t> Red(const d3dx::ArgbImage& image) {
  std::vector<uint8_t> grey;
  for (uint32_t argb : image.pixels) grey.push_back(static_cast<uint8_t>(argb >> 16));
  return grey;
}

void AppendBigEndian(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

// A chunk: its length, type, data and the checksum of type and data.
void AppendChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
  AppendBigEndian(out, static_cast<uint32_t>(data.size()));
  size_t typeAt = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  // The pointer is taken only after all inserts, since they may move the vector's storage; the
  // checksum covers the four type bytes and the data but not the length.
  auto checked = reinterpret_cast<const Bytef*>(out.data() + typeAt);
  AppendBigEndian(out,
                  static_cast<uint32_t>(crc32(0, checked, static_cast<uInt>(4 + data.size()))));
}

// A PNG of 8-bit samples from its scanlines (each a filter byte and the filtered row), the
// compressed data cut into `pieces` IDAT chunks of about equal size.
std::vector<uint8_t> PngOfScanlines(const d3dx::ArgbImage& image, uint8_t colourType,
                                    bool interlaced, const std::vector<uint8_t>& scanlines,
                                    size_t pieces) {
  // compressBound gives the largest size deflate can produce, and the vector is then cut to the
  // size compress reports.
  std::vector<uint8_t> compressed(compressBound(static_cast<uLong>(scanlines.size())));
  uLongf compressedSize = static_cast<uLongf>(compressed.size());
  compress(compressed.data(), &compressedSize, scanlines.data(),
           static_cast<uLong>(scanlines.size()));
  compressed.resize(compressedSize);

  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  AppendBigEndian(header, image.width);
  AppendBigEndian(header, image.height);
  // Bit depth 8, colour type, compression method 0, filter method 0, then the interlace flag, 1
  // meaning Adam7.
  const uint8_t kDepthTypeDeflateAdaptiveInterlace[] = {8, colourType, 0, 0,
                                                        static_cast<uint8_t>(interlaced ? 1 : 0)};
  header.insert(header.end(), std::begin(kDepthTypeDeflateAdaptiveInterlace),
                std::end(kDepthTypeDeflateAdaptiveInterlace));
  AppendChunk(out, "IHDR", header);
  // Rounds up so at most `pieces` chunks come out: 10 compressed bytes in 3 pieces give step 4 and
  // chunks of 4, 4 and 2.
  const size_t step = (compressed.size() + pieces - 1) / pieces;
  for (size_t from = 0; from < compressed.size(); from += step) {
    const auto first = compressed.begin() + static_cast<ptrdiff_t>(from);
    AppendChunk(out, "IDAT",
                {first, first + static_cast<ptrdiff_t>(std::min(step, compressed.size() - from))});
  }
  AppendChunk(out, "IEND", {});
  return out;
}

struct TurboFree {
  void operator()(void* handle) const { tjDestroy(handle); }
};

std::vector<uint8_t> CompressJpeg(const std::vector<uint8_t>& pixels, const d3dx::ArgbImage& image,
                                  int pixelFormat, int subsampling, int quality) {
  // tjDestroy runs on the handle when the function returns; the JPEG buffer turbojpeg allocates is
  // copied out and freed with tjFree.
  std::unique_ptr<void, TurboFree> handle(tjInitCompress());
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  // A pitch of 0 tells turbojpeg that rows are tightly packed, width times the pixel size of
  // pixelFormat.
  tjCompress2(handle.get(), pixels.data(), Width(image), 0, Height(image), pixelFormat, &jpeg,
              &size, subsampling, quality, 0);
  std::vector<uint8_t> out(jpeg, jpeg + size);
  tjFree(jpeg);
  return out;
}

}  // namespace

std::vector<uint8_t> EncodePng(const d3dx::ArgbImage& image) {
  std::vector<uint8_t> out;
  stbi_write_png_to_func(Append, &out, Width(image), Height(image), 4, Rgba(image).data(),
                         Width(image) * 4);
  return out;
}

std::vector<uint8_t> EncodeJpeg(const d3dx::ArgbImage& image, int quality) {
  std::vector<uint8_t> out;
  stbi_write_jpg_to_func(Append, &out, Width(image), Height(image), 4, Rgba(image).data(), quality);
  return out;
}

std::vector<uint8_t> EncodeTga(const d3dx::ArgbImage& image) {
  std::vector<uint8_t> out;
  stbi_write_tga_to_func(Append, &out, Width(image), Height(image), 4, Rgba(image).data());
  return out;
}

std::vector<uint8_t> EncodeInterlacedPng(const d3dx::ArgbImage& image) {
  struct Pass {
    uint32_t x, y, xStep, yStep;
  };
  // The seven Adam7 passes, each as starting column and row, then column step and row step.
  constexpr Pass kAdam7[] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                             {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
  const std::vector<uint8_t> rgba = Rgba(image);
  std::vector<uint8_t> scanlines;
  // Each pass is a reduced image of its own: its rows follow one another, each with its own filter
  // byte, and the passes follow in order.
  for (const Pass& pass : kAdam7) {
    if (pass.x >= image.width) continue;  // a pass with no columns has no rows either
    for (uint32_t y = pass.y; y < image.height; y += pass.yStep) {
      scanlines.push_back(0);  // no filter
      for (uint32_t x = pass.x; x < image.width; x += pass.xStep) {
        const uint8_t* pixel = rgba.data() + (size_t{y} * image.width + x) * 4;
        scanlines.insert(scanlines.end(), pixel, pixel + 4);
      }
    }
  }
  constexpr uint8_t kRgba = 6;
  return PngOfScanlines(image, kRgba, true, scanlines, 1);
}

std::vector<uint8_t> EncodeFilteredPng(const d3dx::ArgbImage& image, bool alpha, uint8_t filter,
                                       size_t pieces) {
  const size_t channels = alpha ? 4 : 3;
  const size_t rowBytes = image.width * channels;
  const std::vector<uint8_t> rgba = Rgba(image);
  std::vector<uint8_t> rows;  // unfiltered
  // With alpha false, copying only the first three bytes of each four-byte pixel drops A and
  // leaves RGB.
  for (size_t pixel = 0; pixel < rgba.size(); pixel += 4)
    rows.insert(rows.end(), rgba.begin() + static_cast<ptrdiff_t>(pixel),
                rgba.begin() + static_cast<ptrdiff_t>(pixel + channels));
  // The byte before (a), above (b) and above before (c), zero outside the image.
  const auto at = [&](size_t y, size_t i, int dy, int di) -> int {
    // Zero above the first row and before the first pixel of a row; di < 0 steps back one whole
    // pixel, to the same sample of the pixel on the left.
    if ((dy < 0 && y == 0) || (di < 0 && i < channels)) return 0;
    return rows[(y + static_cast<size_t>(dy)) * rowBytes + i - (di < 0 ? channels : 0)];
  };
  std::vector<uint8_t> scanlines;
  for (size_t y = 0; y < image.height; ++y) {
    scanlines.push_back(filter);
    for (size_t i = 0; i < rowBytes; ++i) {
      const int a = at(y, i, 0, -1), b = at(y, i, -1, 0), c = at(y, i, -1, -1);
      const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
      // Indexed by PNG filter type: 0 none, 1 sub, 2 up, 3 average, 4 Paeth, which picks whichever
      // of a, b, c is closest to a + b - c, preferring a, then b, on ties. For average, a 10 and b
      // 21 predict 15, so a byte of 20 is stored as 5, the difference wrapping modulo 256.
      const int predictions[] = {0, a, b, (a + b) / 2,
                                 pa <= pb && pa <= pc ? a : (pb <= pc ? b : c)};
      // Any other filter value is still written as the filter byte but predicts 0.
      const int prediction = filter < std::size(predictions) ? predictions[filter] : 0;
      scanlines.push_back(static_cast<uint8_t>(rows[y * rowBytes + i] - prediction));
    }
  }
  constexpr uint8_t kRgb = 2, kRgba = 6;
  return PngOfScanlines(image, alpha ? kRgba : kRgb, false, scanlines, pieces);
}

std::vector<uint8_t> EncodeGreyPng(const d3dx::ArgbImage& image) {
  std::vector<uint8_t> out;
  stbi_write_png_to_func(Append, &out, Width(image), Height(image), 1, Red(image).data(),
                         Width(image));
  return out;
}

std::vector<uint8_t> EncodeGreyJpeg(const d3dx::ArgbImage& image, int quality) {
  return CompressJpeg(Red(image), image, TJPF_GRAY, TJSAMP_GRAY, quality);
}

std::vector<uint8_t> EncodeCmykJpeg(const d3dx::ArgbImage& image, int quality) {
  return CompressJpeg(Rgba(image), image, TJPF_CMYK, TJSAMP_444, quality);
}

d3dx::ArgbImage Picture(uint32_t width, uint32_t height) {
  d3dx::ArgbImage image(width, height);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      // Red rises from 0 in the left column to 255 in the right, and green likewise from top to
      // bottom; max keeps a one-pixel dimension from dividing by zero. With width 5, x 2 gives 127
      // and x 4 gives 255.
      uint32_t r = x * 255 / std::max(1u, width - 1);
      uint32_t g = y * 255 / std::max(1u, height - 1);
      // Blue alternates between 200 and 40 in 8 by 8 cells, and alpha runs from 128 to 255 along
      // the diagonals.
      uint32_t b = ((x / 8 + y / 8) % 2) ? 200 : 40;
      uint32_t a = 128 + (x + y) % 128;
      image.At(x, y) = a << 24 | r << 16 | g << 8 | b;
    }
  }
  return image;
}

}  // namespace d3dx_test
