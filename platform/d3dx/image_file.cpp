#include "platform/d3dx/image_file.h"

#include <emmintrin.h>
#include <spng.h>
#include <stb/stb_image.h>
#include <turbojpeg.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "platform/d3d/format.h"
#include "platform/d3dx/dds.h"
#include "platform/win/byte_reader.h"
#include "platform/win/byte_writer.h"

namespace d3dx {
namespace {

using namespace d3d;

constexpr uint32_t kBmpFileHeaderBytes = 14;
constexpr uint32_t kBmpInfoHeaderBytes = 40;
constexpr int32_t kBmpPixelsPerMetre = 2835;  // 72 dots per inch
constexpr uint32_t kBmpRowAlignment = 4;      // bytes
constexpr uint8_t kOpaque = 0xFF;             // alpha
constexpr uint64_t kBitsPerByte = 8;

// The file type by its first bytes; TGA has no signature and is what remains.
D3DXIMAGE_FILEFORMAT FileFormatOf(std::span<const uint8_t> bytes) {
  auto startsWith = [bytes](std::initializer_list<uint8_t> prefix) {
    return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
  };
  if (startsWith({0x89, 'P', 'N', 'G'})) return D3DXIFF_PNG;
  if (startsWith({0xFF, 0xD8})) return D3DXIFF_JPG;
  if (startsWith({'B', 'M'})) return D3DXIFF_BMP;
  if (startsWith({'P', '5'}) || startsWith({'P', '6'})) return D3DXIFF_PPM;
  return D3DXIFF_TGA;
}

std::optional<D3DXIMAGE_INFO> InfoOf(uint64_t width, uint64_t height, D3DFORMAT format,
                                     D3DXIMAGE_FILEFORMAT fileFormat) {
  if (width == 0 || height == 0 || width > kMaxImageSide || height > kMaxImageSide) {
    return std::nullopt;
  }
  return D3DXIMAGE_INFO{static_cast<UINT>(width),
                        static_cast<UINT>(height),
                        1,
                        1,
                        format,
                        D3DRTYPE_TEXTURE,
                        fileFormat};
}

bool IsSizeOf(const PixelView& destination, const D3DXIMAGE_INFO& info) {
  return destination.width == info.Width && destination.height == info.Height;
}

// A decoder of one file type into memory of the file's size in any format it writes itself.
using Decoder = bool (*)(std::span<const uint8_t> bytes, const PixelView& destination);

// Formats a decoder does not write itself are converted from an ARGB image of the file.
bool DecodeThroughArgb(std::span<const uint8_t> bytes, const PixelView& destination,
                       Decoder decode) {
  ArgbImage image(destination.width, destination.height);
  return decode(bytes, ViewOf(image)) && WritePixels(image, destination, nullptr);
}

// ---- JPEG, through libjpeg-turbo

// JPEG files are marker segments (0xFF, a code, a big-endian length that counts itself, data).
// The frame header (a start-of-frame segment: precision, height, width, component count) comes
// before the first scan.
struct JpegFrame {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t components = 0;
};

uint32_t BigEndian16(win::ByteReader& reader) {
  uint32_t high = reader.U8();
  return high << 8 | reader.U8();
}

std::optional<JpegFrame> ReadJpegFrame(std::span<const uint8_t> bytes) {
  constexpr uint8_t kMarker = 0xFF, kTemporary = 0x01, kStartOfScan = 0xDA, kEndOfImage = 0xD9;
  constexpr uint8_t kFirstRestart = 0xD0, kLastRestart = 0xD7;
  constexpr uint8_t kFirstFrame = 0xC0, kLastFrame = 0xCF;
  constexpr uint8_t kHuffmanTables = 0xC4, kArithmeticConditioning = 0xCC, kExtension = 0xC8;
  win::ByteReader reader(bytes);
  reader.Skip(2);  // start of image
  while (reader.Remaining() >= 2) {
    if (reader.U8() != kMarker) continue;  // stray bytes, which the decoder skips too
    uint8_t code = reader.U8();
    if (code == kMarker) {
      reader.Seek(reader.Position() - 1);  // fill byte: the next 0xFF may start the marker
      continue;
    }
    if (code == kTemporary || (code >= kFirstRestart && code <= kLastRestart)) continue;
    if (code == kStartOfScan || code == kEndOfImage) break;
    uint32_t length = BigEndian16(reader);
    if (!reader.Ok() || length < 2) break;
    bool frame = code >= kFirstFrame && code <= kLastFrame && code != kHuffmanTables &&
                 code != kExtension && code != kArithmeticConditioning;
    if (frame) {
      reader.U8();  // precision
      JpegFrame found;
      found.height = BigEndian16(reader);
      found.width = BigEndian16(reader);
      found.components = reader.U8();
      if (!reader.Ok()) break;
      // Huffman-coded scans spend at least one bit on each 8 x 8 block of the component at full
      // resolution. A file shorter than that declares a size it does not hold: decoding it would
      // make megapixels of grey at the cost of seconds and hundreds of megabytes, so it is refused
      // by its header. Arithmetic coding can spend less only on a picture with next to no detail,
      // which no texture is: it is held to the same measure.
      constexpr uint64_t kBlockSide = 8;
      const uint64_t blocks = (uint64_t{found.width} + kBlockSide - 1) / kBlockSide *
                              ((uint64_t{found.height} + kBlockSide - 1) / kBlockSide);
      if (uint64_t{bytes.size()} * kBitsPerByte < blocks) break;
      return found;
    }
    reader.Skip(std::min<size_t>(length - 2, reader.Remaining()));
  }
  return std::nullopt;
}

std::optional<D3DXIMAGE_INFO> JpegInfo(const JpegFrame& frame) {
  return InfoOf(frame.width, frame.height, frame.components == 1 ? D3DFMT_L8 : D3DFMT_R8G8B8,
                D3DXIFF_JPG);
}

struct TurboFree {
  void operator()(void* handle) const { tjDestroy(handle); }
};

bool Decompress(std::span<const uint8_t> bytes, const PixelView& destination, int pixelFormat) {
  std::unique_ptr<void, TurboFree> handle(tjInitDecompress());
  if (!handle) return false;
  // Progressive files are held to a bounded number of scans, so that a small hostile file cannot
  // keep the decoder busy for minutes.
  int result =
      tjDecompress2(handle.get(), bytes.data(), bytes.size(), destination.bits,
                    static_cast<int>(destination.width), static_cast<int>(destination.pitch),
                    static_cast<int>(destination.height), pixelFormat, TJFLAG_LIMITSCANS);
  // Damage the decoder reads past (a scan cut short, stray bytes) is only a warning: the picture
  // stands as far as it goes, the rest grey.
  return result == 0 || tjGetErrorCode(handle.get()) == TJERR_WARNING;
}

// Four-component files hold CMYK stored inverted, the way Adobe writes it, and come out of the
// decoder as stored: each colour is then its own value times black's, over 255.
bool DecodeCmykJpeg(std::span<const uint8_t> bytes, const PixelView& destination) {
  constexpr uint32_t kFull = 255;
  std::vector<uint8_t> cmyk(size_t{destination.width} * destination.height * 4);
  PixelView inks{D3DFMT_UNKNOWN, destination.width, destination.height,
                 size_t{destination.width} * 4, cmyk.data()};
  if (!Decompress(bytes, inks, TJPF_CMYK)) return false;
  ArgbImage image(destination.width, destination.height);
  const uint8_t* ink = cmyk.data();
  for (uint32_t& pixel : image.pixels) {
    uint32_t black = ink[3];
    pixel = uint32_t{kOpaque} << 24 | (ink[0] * black / kFull) << 16 |
            (ink[1] * black / kFull) << 8 | ink[2] * black / kFull;
    ink += 4;
  }
  return WritePixels(image, destination, nullptr);
}

bool DecodeJpeg(std::span<const uint8_t> bytes, const PixelView& destination) {
  auto frame = ReadJpegFrame(bytes);
  auto info = frame ? JpegInfo(*frame) : std::nullopt;
  if (!info || !IsSizeOf(destination, *info)) return false;
  if (frame->components == 4) return DecodeCmykJpeg(bytes, destination);
  switch (destination.format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
      return Decompress(bytes, destination, TJPF_BGRA);
    case D3DFMT_R8G8B8:
      return Decompress(bytes, destination, TJPF_BGR);
    case D3DFMT_L8:
      if (info->Format == D3DFMT_L8) return Decompress(bytes, destination, TJPF_GRAY);
      break;
    default:
      break;
  }
  return DecodeThroughArgb(bytes, destination, DecodeJpeg);
}

// ---- PNG, through libspng

struct SpngFree {
  void operator()(spng_ctx* png) const { spng_ctx_free(png); }
};
using PngReader = std::unique_ptr<spng_ctx, SpngFree>;

constexpr uint8_t kPngGrey = 0, kPngGreyAlpha = 4, kPngRgba = 6;
constexpr uint8_t kPngMaxGreyBits = 8;  // deeper grey has no 8-bit grey output

// The file's header; the decoder reads the chunks up to the pixels to learn whether a
// transparency chunk gives the colours an alpha.
struct PngHeader {
  PngReader png;
  spng_ihdr ihdr{};
  D3DXIMAGE_INFO info{};
};

std::optional<PngHeader> ReadPngHeader(std::span<const uint8_t> bytes) {
  PngHeader header{PngReader(spng_ctx_new(0))};
  spng_ctx* png = header.png.get();
  // Checksums are not checked, as they never were here: a file with a wrong one still loads.
  if (png == nullptr || spng_set_crc_action(png, SPNG_CRC_USE, SPNG_CRC_USE) != 0 ||
      spng_set_image_limits(png, kMaxImageSide, kMaxImageSide) != 0 ||
      spng_set_png_buffer(png, bytes.data(), bytes.size()) != 0 ||
      spng_get_ihdr(png, &header.ihdr) != 0) {
    return std::nullopt;
  }
  spng_trns transparency{};
  int found = spng_get_trns(png, &transparency);
  if (found != 0 && found != SPNG_ECHUNKAVAIL) return std::nullopt;
  uint8_t type = header.ihdr.color_type;
  D3DFORMAT format = D3DFMT_R8G8B8;
  if (found == 0 || type == kPngGreyAlpha || type == kPngRgba) {
    format = D3DFMT_A8R8G8B8;
  } else if (type == kPngGrey) {
    format = D3DFMT_L8;
  }
  auto info = InfoOf(header.ihdr.width, header.ihdr.height, format, D3DXIFF_PNG);
  if (!info) return std::nullopt;
  header.info = *info;
  return header;
}

// The decoder writes red, green, blue (and alpha) bytes; the device's formats store blue first.
// alpha is ORed into four-byte pixels: all ones make X8R8G8B8's unused byte what every other
// writer leaves there.
uint32_t BlueFirst(uint32_t redFirst, uint32_t alpha) {
  return (redFirst & 0xFF00FF00u) | (redFirst >> 16 & 0xFFu) | (redFirst & 0xFFu) << 16 | alpha;
}

// Eight pixels as one value, for the pass below: the compiler keeps it in a vector register.
using EightPixels = uint32_t __attribute__((vector_size(32)));

// The pass over every pixel is a few percent of a PNG load; where the processor has 256-bit
// vectors it takes eight pixels in one operation.
__attribute__((target_clones("avx2", "default"))) void SwapRedAndBlue(uint8_t* row, uint32_t width,
                                                                      uint32_t bytesPerPixel,
                                                                      uint32_t alpha) {
  if (bytesPerPixel != sizeof(uint32_t)) {
    for (uint8_t* pixel = row; pixel != row + size_t{width} * bytesPerPixel; pixel += bytesPerPixel)
      std::swap(pixel[0], pixel[2]);
    return;
  }
  constexpr uint32_t kBlock = sizeof(EightPixels) / sizeof(uint32_t);
  uint32_t x = 0;
  for (; x + kBlock <= width; x += kBlock) {
    EightPixels block;
    std::memcpy(&block, row + size_t{x} * sizeof(uint32_t), sizeof block);
    block = (block & 0xFF00FF00u) | (block >> 16 & 0xFFu) | (block & 0xFFu) << 16 | alpha;
    std::memcpy(row + size_t{x} * sizeof(uint32_t), &block, sizeof block);
  }
  for (; x < width; ++x) {
    uint32_t pixel = 0;
    std::memcpy(&pixel, row + size_t{x} * sizeof(uint32_t), sizeof pixel);
    pixel = BlueFirst(pixel, alpha);
    std::memcpy(row + size_t{x} * sizeof(uint32_t), &pixel, sizeof pixel);
  }
}

// ---- 8-bit RGB and RGBA files without interlacing or a transparency chunk, unfiltered here

// Debian 12's libspng undoes the Paeth filter a byte at a time, which was most of a PNG load; these
// files (what image tools write, and every PNG of the program's folder) are inflated with zlib and
// unfiltered a pixel at a time. Anything this path does not take whole, a file it finds damaged
// included, goes through libspng, which decides.

constexpr size_t kPngSignatureBytes = 8;
constexpr size_t kChunkHeadBytes = 8;  // length and type
constexpr size_t kChunkCrcBytes = 4;
constexpr uint8_t kPngRgb = 2;
constexpr uint8_t kPngDepth = 8;
enum PngFilter : uint8_t { kFilterNone, kFilterSub, kFilterUp, kFilterAverage, kFilterPaeth };

uint32_t BigEndian32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

// The data of the file's run of IDAT chunks, in order; nothing for a chunk that runs past the end
// or a file without one.
std::vector<std::span<const uint8_t>> ImageData(std::span<const uint8_t> bytes) {
  std::vector<std::span<const uint8_t>> pieces;
  for (size_t at = kPngSignatureBytes; at + kChunkHeadBytes + kChunkCrcBytes <= bytes.size();) {
    const size_t length = BigEndian32(bytes.data() + at);
    if (length > bytes.size() - at - kChunkHeadBytes - kChunkCrcBytes) return {};
    const bool data = std::memcmp(bytes.data() + at + 4, "IDAT", 4) == 0;
    if (!data && !pieces.empty()) return pieces;
    if (data) pieces.push_back(bytes.subspan(at + kChunkHeadBytes, length));
    at += kChunkHeadBytes + length + kChunkCrcBytes;
  }
  return {};  // no chunk after the image data: not even IEND
}

// A pixel's channels as 16-bit lanes of one SSE2 register, for the filters below: each works on
// all of a pixel's channels at once.
template <uint32_t kBytes>
__m128i LoadLanes(const uint8_t* p) {
  int32_t bytes = 0;
  std::memcpy(&bytes, p, kBytes);
  return _mm_unpacklo_epi8(_mm_cvtsi32_si128(bytes), _mm_setzero_si128());
}

template <uint32_t kBytes>
void StoreLanes(uint8_t* p, __m128i lanes) {
  const int32_t bytes = _mm_cvtsi128_si32(_mm_packus_epi16(lanes, lanes));
  std::memcpy(p, &bytes, kBytes);
}

// Undoes a row's filter in place; `above` is the row before, unfiltered (zeros for the first).
template <uint32_t kBytes>
bool Unfilter(uint8_t filter, uint8_t* row, const uint8_t* above, uint32_t width) {
  const size_t length = size_t{width} * kBytes;
  switch (filter) {
    case kFilterNone:
      return true;
    case kFilterUp:
      for (size_t i = 0; i < length; ++i) row[i] = static_cast<uint8_t>(row[i] + above[i]);
      return true;
    case kFilterSub:
    case kFilterAverage:
    case kFilterPaeth:
      break;
    default:
      return false;
  }
  const __m128i zero = _mm_setzero_si128();
  const __m128i byteMask = _mm_set1_epi16(0xFF);
  const auto magnitude = [zero](__m128i v) { return _mm_max_epi16(v, _mm_sub_epi16(zero, v)); };
  __m128i left = zero, upperLeft = zero;
  for (size_t i = 0; i < length; i += kBytes) {
    const __m128i up = LoadLanes<kBytes>(above + i);
    __m128i prediction = left;
    if (filter == kFilterAverage) {
      prediction = _mm_srli_epi16(_mm_add_epi16(left, up), 1);
    } else if (filter == kFilterPaeth) {
      const __m128i toUp = _mm_sub_epi16(up, upperLeft), toLeft = _mm_sub_epi16(left, upperLeft);
      const __m128i fromLeft = magnitude(toUp), fromUp = magnitude(toLeft),
                    fromUpperLeft = magnitude(_mm_add_epi16(toUp, toLeft));
      // Left where it is nearest, else up where that is nearer than upper left, else upper left.
      const __m128i notLeft =
          _mm_or_si128(_mm_cmpgt_epi16(fromLeft, fromUp), _mm_cmpgt_epi16(fromLeft, fromUpperLeft));
      const __m128i upperLeftNearest = _mm_cmpgt_epi16(fromUp, fromUpperLeft);
      const __m128i other = _mm_or_si128(_mm_and_si128(upperLeftNearest, upperLeft),
                                         _mm_andnot_si128(upperLeftNearest, up));
      prediction = _mm_or_si128(_mm_and_si128(notLeft, other), _mm_andnot_si128(notLeft, left));
    }
    left = _mm_and_si128(_mm_add_epi16(LoadLanes<kBytes>(row + i), prediction), byteMask);
    StoreLanes<kBytes>(row + i, left);
    upperLeft = up;
  }
  return true;
}

struct InflateEnd {
  void operator()(z_stream* stream) const { inflateEnd(stream); }
};

// Decodes into A8R8G8B8 or X8R8G8B8; false when the file is not one this path takes whole.
bool DecodePlainPng(std::span<const uint8_t> bytes, const PngHeader& header,
                    const PixelView& destination) {
  const spng_ihdr& ihdr = header.ihdr;
  const bool rgba = ihdr.color_type == kPngRgba;
  const bool rgb = ihdr.color_type == kPngRgb && header.info.Format == D3DFMT_R8G8B8;
  if (ihdr.bit_depth != kPngDepth || ihdr.interlace_method != 0 || (!rgba && !rgb) ||
      (destination.format != D3DFMT_A8R8G8B8 && destination.format != D3DFMT_X8R8G8B8)) {
    return false;
  }
  const auto pieces = ImageData(bytes);
  if (pieces.empty()) return false;
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return false;
  const std::unique_ptr<z_stream, InflateEnd> ending(&stream);
  const uint32_t channels = rgba ? 4 : 3;
  const size_t rowBytes = size_t{destination.width} * channels;
  std::vector<uint8_t> rows(2 * (rowBytes + 1), 0);  // this row and the one above, filter first
  uint8_t* row = rows.data();
  uint8_t* above = rows.data() + rowBytes + 1;
  size_t piece = 0;
  const auto feed = [&] {
    if (stream.avail_in == 0 && piece < pieces.size()) {
      stream.next_in = const_cast<Bytef*>(pieces[piece].data());
      stream.avail_in = static_cast<uInt>(pieces[piece].size());
      ++piece;
    }
  };
  int status = Z_OK;
  // Three-byte pixels are opaque; four-byte ones keep their alpha, but in X8R8G8B8.
  const uint32_t alpha = destination.format == D3DFMT_X8R8G8B8 || rgb ? uint32_t{kOpaque} << 24 : 0;
  for (uint32_t y = 0; y < destination.height; ++y) {
    stream.next_out = row;
    stream.avail_out = static_cast<uInt>(rowBytes + 1);
    while (stream.avail_out > 0) {
      feed();
      status = inflate(&stream, Z_NO_FLUSH);
      if (status == Z_STREAM_END && stream.avail_out == 0 && y + 1 == destination.height) break;
      if (status != Z_OK) return false;
    }
    const bool unfiltered = rgba ? Unfilter<4>(row[0], row + 1, above + 1, destination.width)
                                 : Unfilter<3>(row[0], row + 1, above + 1, destination.width);
    if (!unfiltered) return false;
    uint8_t* out = destination.bits + y * destination.pitch;
    if (rgba) {
      std::memcpy(out, row + 1, rowBytes);
      SwapRedAndBlue(out, destination.width, channels, alpha);
    } else {
      for (uint32_t x = 0; x < destination.width; ++x) {
        const uint8_t* pixel = row + 1 + size_t{x} * channels;
        const uint32_t argb = alpha | uint32_t{pixel[0]} << 16 | uint32_t{pixel[1]} << 8 | pixel[2];
        std::memcpy(out + size_t{x} * sizeof argb, &argb, sizeof argb);
      }
    }
    std::swap(row, above);
  }
  // The stream must end with the last row; inflate may need the rest of the input to say so.
  for (uint8_t spare = 0; status == Z_OK;) {
    feed();
    stream.next_out = &spare;
    stream.avail_out = 1;
    status = inflate(&stream, Z_NO_FLUSH);
    if (stream.avail_out == 0) return false;
  }
  return status == Z_STREAM_END;
}

bool DecodePng(std::span<const uint8_t> bytes, const PixelView& destination) {
  auto header = ReadPngHeader(bytes);
  if (!header || !IsSizeOf(destination, header->info)) return false;
  int format = 0, flags = SPNG_DECODE_PROGRESSIVE;
  uint32_t bytesPerPixel = 0;
  bool swap = true;
  switch (destination.format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
      format = SPNG_FMT_RGBA8;
      flags |= SPNG_DECODE_TRNS;
      bytesPerPixel = 4;
      break;
    case D3DFMT_R8G8B8:
      format = SPNG_FMT_RGB8;
      bytesPerPixel = 3;
      break;
    case D3DFMT_L8:
      if (header->ihdr.color_type == kPngGrey && header->ihdr.bit_depth <= kPngMaxGreyBits) {
        format = SPNG_FMT_G8;
        bytesPerPixel = 1;
        swap = false;
      }
      break;
    default:
      break;
  }
  if (format == 0) return DecodeThroughArgb(bytes, destination, DecodePng);
  if (DecodePlainPng(bytes, *header, destination)) return true;
  spng_ctx* png = header->png.get();
  if (spng_decode_image(png, nullptr, 0, format, flags) != 0) return false;
  // Rows come one at a time into their place and are reordered while they are in the cache. An
  // interlaced file comes back to each row in later passes, so its rows are reordered once all are
  // in.
  bool interlaced = header->ihdr.interlace_method != 0;
  uint32_t alpha = destination.format == D3DFMT_X8R8G8B8 ? uint32_t{kOpaque} << 24 : 0;
  size_t rowBytes = size_t{destination.width} * bytesPerPixel;
  int result = 0;
  do {
    spng_row_info row{};
    if (spng_get_row_info(png, &row) != 0) return false;
    uint8_t* bits = destination.bits + row.row_num * destination.pitch;
    result = spng_decode_row(png, bits, rowBytes);
    if (swap && !interlaced) SwapRedAndBlue(bits, destination.width, bytesPerPixel, alpha);
  } while (result == 0);
  if (result != SPNG_EOI) return false;
  if (swap && interlaced) {
    for (uint32_t y = 0; y < destination.height; ++y) {
      SwapRedAndBlue(destination.bits + y * destination.pitch, destination.width, bytesPerPixel,
                     alpha);
    }
  }
  return true;
}

// ---- BMP, TGA and PPM, through the stb decoder

D3DFORMAT FormatOfChannels(int channels) {
  switch (channels) {
    case 1:
      return D3DFMT_L8;
    case 3:
      return D3DFMT_R8G8B8;
    default:
      return D3DFMT_A8R8G8B8;
  }
}

// The decoder's limit is on the byte count it is given.
bool FitsStb(std::span<const uint8_t> bytes) {
  return !bytes.empty() && bytes.size() <= static_cast<size_t>(INT_MAX);
}

// The decoder reads past the end of a file as zeros or leaves the rest of the picture unwritten, so
// a file cut short, or a few bytes that declare a huge picture, would load as a whole image. These
// tell whether the file holds all the pixels its header declares.

// BMP: the rows, each padded to four bytes, from the pixel offset (never inside the headers).
bool HoldsBmpPixels(std::span<const uint8_t> bytes, uint64_t width, uint64_t height) {
  constexpr size_t kOffsetAt = 10, kCoreHeaderBytes = 12, kCoreBitsAt = 24, kBitsAt = 28;
  win::ByteReader reader(bytes);
  reader.Seek(kOffsetAt);
  const uint64_t offset = reader.U32();
  const uint64_t headerBytes = reader.U32();
  reader.Seek(headerBytes == kCoreHeaderBytes ? kCoreBitsAt : kBitsAt);
  const uint64_t bitsPerPixel = reader.U16();
  if (!reader.Ok()) return false;
  const uint64_t rowBytes = (width * bitsPerPixel + 31) / 32 * kBmpRowAlignment;
  const uint64_t pixelsAt = std::max(offset, kBmpFileHeaderBytes + headerBytes);
  return pixelsAt + rowBytes * height <= bytes.size();
}

// PNM: "P5" or "P6", blanks and "#" comments, width, height and the largest sample value, one
// blank, then the samples (two bytes each when the largest is above 255).
bool HoldsPnmPixels(std::span<const uint8_t> bytes, uint64_t width, uint64_t height,
                    uint64_t channels) {
  constexpr uint64_t kLargestByteSample = 255;
  size_t at = 2;
  const auto isBlank = [&] { return bytes[at] == ' ' || (bytes[at] >= '\t' && bytes[at] <= '\r'); };
  uint64_t largest = 0;
  for (int field = 0; field < 3; ++field) {
    while (at < bytes.size() && (isBlank() || bytes[at] == '#')) {
      if (bytes[at] == '#') {
        while (at < bytes.size() && bytes[at] != '\n' && bytes[at] != '\r') ++at;
      } else {
        ++at;
      }
    }
    largest = 0;
    for (; at < bytes.size() && std::isdigit(bytes[at]); ++at) {
      largest = std::min(largest * 10 + (bytes[at] - '0'), kLargestByteSample + 1);
    }
  }
  const uint64_t sampleBytes = largest > kLargestByteSample ? 2 : 1;
  return at + 1 + width * height * channels * sampleBytes <= bytes.size();
}

// TGA: an 18-byte header, the image identification, the colour map, then the pixels: stored
// plainly, or in run-length packets (a count byte, then one pixel for a run or count pixels).
bool HoldsTgaPixels(std::span<const uint8_t> bytes, uint64_t width, uint64_t height) {
  constexpr size_t kHeaderBytes = 18;
  constexpr uint8_t kRunLengthTypes = 8, kRunFlag = 0x80, kCountMask = 0x7F;
  win::ByteReader reader(bytes);
  const uint64_t idBytes = reader.U8();
  const bool mapped = reader.U8() != 0;
  const uint8_t type = reader.U8();
  reader.U16();  // first colour-map entry
  const uint64_t mapEntries = reader.U16();
  const uint64_t mapEntryBytes = (reader.U8() + kBitsPerByte - 1) / kBitsPerByte;
  reader.Skip(8);  // origin, width, height
  const uint64_t pixelBytes = (reader.U8() + kBitsPerByte - 1) / kBitsPerByte;
  const uint64_t mapBytes = mapped ? mapEntries * mapEntryBytes : 0;
  if (!reader.Ok() || !reader.Seek(kHeaderBytes + idBytes + mapBytes)) {
    return false;
  }
  const uint64_t pixels = width * height;
  if (type < kRunLengthTypes) return pixels * pixelBytes <= reader.Remaining();
  for (uint64_t done = 0; done < pixels;) {
    const uint8_t packet = reader.U8();
    const uint64_t count = (packet & kCountMask) + 1u;
    reader.Skip(packet & kRunFlag ? pixelBytes : count * pixelBytes);
    if (!reader.Ok()) return false;
    done += count;
  }
  return true;
}

std::optional<D3DXIMAGE_INFO> StbInfo(std::span<const uint8_t> bytes) {
  int width = 0, height = 0, channels = 0;
  if (!FitsStb(bytes) ||
      !stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height,
                             &channels) ||
      width <= 0 || height <= 0) {
    return std::nullopt;
  }
  auto info = InfoOf(static_cast<uint64_t>(width), static_cast<uint64_t>(height),
                     FormatOfChannels(channels), FileFormatOf(bytes));
  if (!info) return std::nullopt;
  bool whole = false;
  switch (info->ImageFileFormat) {
    case D3DXIFF_BMP:
      whole = HoldsBmpPixels(bytes, info->Width, info->Height);
      break;
    case D3DXIFF_PPM:
      whole = HoldsPnmPixels(bytes, info->Width, info->Height, static_cast<uint64_t>(channels));
      break;
    default:
      whole = HoldsTgaPixels(bytes, info->Width, info->Height);
      break;
  }
  if (!whole) return std::nullopt;
  return info;
}

struct StbFree {
  void operator()(stbi_uc* pixels) const { stbi_image_free(pixels); }
};

bool DecodeWithStb(std::span<const uint8_t> bytes, const PixelView& destination) {
  auto info = StbInfo(bytes);
  if (!info || !IsSizeOf(destination, *info)) return false;
  int width = 0, height = 0, channels = 0;
  std::unique_ptr<stbi_uc, StbFree> rgba(stbi_load_from_memory(
      bytes.data(), static_cast<int>(bytes.size()), &width, &height, &channels, STBI_rgb_alpha));
  if (!rgba || static_cast<uint32_t>(width) != destination.width ||
      static_cast<uint32_t>(height) != destination.height) {
    return false;
  }
  ArgbImage image(destination.width, destination.height);
  const uint8_t* from = rgba.get();
  for (uint32_t& pixel : image.pixels) {
    pixel = uint32_t{from[3]} << 24 | uint32_t{from[0]} << 16 | uint32_t{from[1]} << 8 | from[2];
    from += 4;
  }
  return WritePixels(image, destination, nullptr);
}

}  // namespace

uint32_t ImageFile::LevelWidth(uint32_t level) const { return MipDimension(info.Width, level); }

uint32_t ImageFile::LevelHeight(uint32_t level) const { return MipDimension(info.Height, level); }

PixelView ImageFile::View(uint32_t face, uint32_t level) const {
  return PixelView{storedFormat, LevelWidth(level), LevelHeight(level),
                   RowPitch(storedFormat, LevelWidth(level)),
                   const_cast<uint8_t*>(levels[face][level].data())};
}

std::optional<D3DXIMAGE_INFO> ReadImageInfo(std::span<const uint8_t> bytes) {
  if (LooksLikeDds(bytes)) return ReadDdsInfo(bytes);
  switch (FileFormatOf(bytes)) {
    case D3DXIFF_PNG: {
      auto header = ReadPngHeader(bytes);
      if (!header) return std::nullopt;
      return header->info;
    }
    case D3DXIFF_JPG: {
      auto frame = ReadJpegFrame(bytes);
      if (!frame) return std::nullopt;
      return JpegInfo(*frame);
    }
    default:
      return StbInfo(bytes);
  }
}

bool DecodeImageInto(std::span<const uint8_t> bytes, const PixelView& destination) {
  if (LooksLikeDds(bytes) || !IsConvertibleFormat(destination.format)) return false;
  switch (FileFormatOf(bytes)) {
    case D3DXIFF_PNG:
      return DecodePng(bytes, destination);
    case D3DXIFF_JPG:
      return DecodeJpeg(bytes, destination);
    default:
      return DecodeWithStb(bytes, destination);
  }
}

std::optional<ImageFile> DecodeImageFile(std::span<const uint8_t> bytes) {
  if (LooksLikeDds(bytes)) return ReadDds(bytes);
  auto info = ReadImageInfo(bytes);
  if (!info) return std::nullopt;
  ImageFile image;
  image.info = *info;
  image.storedFormat = D3DFMT_A8R8G8B8;
  image.levels = {{std::vector<uint8_t>(SurfaceSize(D3DFMT_A8R8G8B8, info->Width, info->Height))}};
  if (!DecodeImageInto(bytes, image.View(0, 0))) return std::nullopt;
  return image;
}

std::vector<uint8_t> EncodeBmp(const ArgbImage& image, bool keepAlpha) {
  uint32_t bytesPerPixel = keepAlpha ? 4 : 3;
  uint32_t rowBytes = image.width * bytesPerPixel;
  uint32_t paddedRow = (rowBytes + kBmpRowAlignment - 1) / kBmpRowAlignment * kBmpRowAlignment;
  uint32_t imageBytes = paddedRow * image.height;
  uint32_t offset = kBmpFileHeaderBytes + kBmpInfoHeaderBytes;

  win::ByteWriter out;
  out.U8('B');
  out.U8('M');
  out.U32(offset + imageBytes);
  out.U16(0);
  out.U16(0);
  out.U32(offset);
  out.U32(kBmpInfoHeaderBytes);
  out.I32(static_cast<int32_t>(image.width));
  out.I32(static_cast<int32_t>(image.height));
  out.U16(1);
  out.U16(static_cast<uint16_t>(bytesPerPixel * 8));
  out.U32(0);
  out.U32(imageBytes);
  out.I32(kBmpPixelsPerMetre);
  out.I32(kBmpPixelsPerMetre);
  out.U32(0);
  out.U32(0);
  for (uint32_t row = image.height; row-- > 0;) {
    for (uint32_t x = 0; x < image.width; ++x) {
      uint32_t argb = image.At(x, row);
      out.U8(static_cast<uint8_t>(argb));
      out.U8(static_cast<uint8_t>(argb >> 8));
      out.U8(static_cast<uint8_t>(argb >> 16));
      if (keepAlpha) out.U8(static_cast<uint8_t>(argb >> 24));
    }
    for (uint32_t pad = rowBytes; pad < paddedRow; ++pad) out.U8(0);
  }
  return out.Data();
}

}  // namespace d3dx
