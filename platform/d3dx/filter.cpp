/*
 * Resizes ARGB images held in memory, and builds mipmap chains from them. Resample reads the
 * filter word and picks one routine: a plain copy (Crop), nearest-pixel (Nearest), bilinear, or
 * area averaging. Area averaging has an exact integer path for steps of one or two, as between
 * mipmap levels. BuildMipChain feeds each level it makes back into Resample to make the next one.
 */
#include "platform/d3dx/filter.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "platform/d3d/format.h"

namespace d3dx {
namespace {

using d3d::DWORD;

// The low 16 bits hold the filter kind and the bits above hold flags such as mirror and dither, as
// IsValidFilter splits them.
constexpr DWORD kFilterKindMask = 0xFFFF;

// Floating-point ARGB for weighted sums.
struct Accumulator {
  float a = 0, r = 0, g = 0, b = 0;

  void Add(uint32_t argb, float weight) {
    a += static_cast<float>(argb >> 24) * weight;
    r += static_cast<float>((argb >> 16) & 0xFF) * weight;
    g += static_cast<float>((argb >> 8) & 0xFF) * weight;
    b += static_cast<float>(argb & 0xFF) * weight;
  }
  // Each channel sum is divided by the total weight, rounded and clamped to 0..255. For example,
  // 255 at weight 0.25 plus 0 at weight 0.75 gives 63.75, which Pack(1) stores as 64.
  uint32_t Pack(float totalWeight) const {
    auto channel = [totalWeight](float sum) {
      return static_cast<uint32_t>(std::clamp(std::lround(sum / totalWeight), 0L, 255L));
    };
    return channel(a) << 24 | channel(r) << 16 | channel(g) << 8 | channel(b);
  }
};

// A coordinate beyond 0..size-1 brought back inside, wrapped or mirrored.
uint32_t Fold(int64_t i, uint32_t size, bool mirror) {
  int64_t n = size;
  // Wrapping with size 4 sends -1 to 3. Mirroring uses period 8, so -1 gives m 7 and then 0, and 4
  // gives 3, which repeats the edge pixel.
  if (!mirror) return static_cast<uint32_t>(((i % n) + n) % n);
  int64_t period = 2 * n;
  int64_t m = ((i % period) + period) % period;
  return static_cast<uint32_t>(m < n ? m : period - 1 - m);
}

ArgbImage Crop(const ArgbImage& image, const PixelRect& source, uint32_t width, uint32_t height) {
  // The output starts zero-filled, so any part beyond the source rectangle's width or height stays
  // 0.
  ArgbImage out(width, height, 0);
  for (uint32_t y = 0; y < std::min(height, source.Height()); ++y) {
    for (uint32_t x = 0; x < std::min(width, source.Width()); ++x) {
      out.At(x, y) = image.At(source.left + x, source.top + y);
    }
  }
  return out;
}

ArgbImage Nearest(const ArgbImage& image, const PixelRect& source, uint32_t width,
                  uint32_t height) {
  ArgbImage out(width, height);
  for (uint32_t y = 0; y < height; ++y) {
    // Each output row samples near the middle of the source rows it stands for. With 4 source rows
    // and 2 output rows, y 0 maps to row 1 and y 1 maps to row 3.
    uint32_t sy = source.top + static_cast<uint32_t>(
                                   (uint64_t{y} * source.Height() + source.Height() / 2) / height);
    sy = std::min(sy, source.bottom - 1);
    for (uint32_t x = 0; x < width; ++x) {
      uint32_t sx = source.left + static_cast<uint32_t>(
                                      (uint64_t{x} * source.Width() + source.Width() / 2) / width);
      out.At(x, y) = image.At(std::min(sx, source.right - 1), sy);
    }
  }
  return out;
}

// Bilinear between sample centres; neighbours beyond the rectangle wrap or mirror within it.
ArgbImage Bilinear(const ArgbImage& image, const PixelRect& source, uint32_t width, uint32_t height,
                   DWORD filter) {
  bool mirrorU = (filter & D3DX_FILTER_MIRROR_U) != 0,
       mirrorV = (filter & D3DX_FILTER_MIRROR_V) != 0;
  ArgbImage out(width, height);
  float scaleX = static_cast<float>(source.Width()) / static_cast<float>(width);
  float scaleY = static_cast<float>(source.Height()) / static_cast<float>(height);
  for (uint32_t y = 0; y < height; ++y) {
    // This is the output pixel centre in source pixel coordinates. At the edges it can fall below
    // 0, so y0 can be -1; Fold then wraps or mirrors that row.
    float fy = (static_cast<float>(y) + 0.5f) * scaleY - 0.5f;
    float y0 = std::floor(fy), wy = fy - y0;
    uint32_t rows[2] = {Fold(static_cast<int64_t>(y0), source.Height(), mirrorV),
                        Fold(static_cast<int64_t>(y0) + 1, source.Height(), mirrorV)};
    for (uint32_t x = 0; x < width; ++x) {
      float fx = (static_cast<float>(x) + 0.5f) * scaleX - 0.5f;
      float x0 = std::floor(fx), wx = fx - x0;
      uint32_t columns[2] = {Fold(static_cast<int64_t>(x0), source.Width(), mirrorU),
                             Fold(static_cast<int64_t>(x0) + 1, source.Width(), mirrorU)};
      Accumulator sum;
      for (int j = 0; j < 2; ++j) {
        for (int i = 0; i < 2; ++i) {
          float weight = (i ? wx : 1 - wx) * (j ? wy : 1 - wy);
          if (weight > 0) sum.Add(image.At(source.left + columns[i], source.top + rows[j]), weight);
        }
      }
      // The four bilinear weights always sum to 1, so no further division is needed.
      out.At(x, y) = sum.Pack(1.0f);
    }
  }
  return out;
}

// A side that halves or stays, as a mipmap level's does.
bool HalvesOrStays(uint32_t from, uint32_t to) { return from == to || from == 2 * to; }

// AreaAverage of a mipmap level's reduction: each destination pixel covers one, two or four whole
// source pixels, whose weights are all 1, so the floating-point sums are exact whole numbers and
// the mean rounds half up as lround does. Two channels are summed at once, each in 16 bits.
ArgbImage WholeStepAverage(const ArgbImage& image, const PixelRect& source, uint32_t width,
                           uint32_t height) {
  constexpr uint32_t kLanes = 0x00FF00FF;  // red and blue; alpha and green a byte higher
  constexpr uint32_t kLaneOnes = 0x00010001;
  // The source sides are equal to the output sides or exactly twice them, so each step is 1 or 2
  // and count is a power of two.
  const uint32_t stepX = source.Width() / width, stepY = source.Height() / height;
  const uint32_t count = stepX * stepY;  // 1, 2 or 4
  const auto shift = static_cast<uint32_t>(std::countr_zero(count));
  // Each 16-bit lane sums at most 4 × 255 plus this rounding half, so lanes never carry into each
  // other. For example, red values 255 and 0 with count 2 give (255 + 1) >> 1 = 128, the same as
  // lround(127.5).
  const uint32_t half = count / 2 * kLaneOnes;
  ArgbImage out(width, height);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      uint32_t redBlue = 0, alphaGreen = 0;
      for (uint32_t sy = source.top + y * stepY; sy < source.top + (y + 1) * stepY; ++sy) {
        const uint32_t* row =
            image.pixels.data() + size_t{sy} * image.width + source.left + x * stepX;
        for (uint32_t i = 0; i < stepX; ++i) {
          redBlue += row[i] & kLanes;
          alphaGreen += row[i] >> 8 & kLanes;
        }
      }
      out.At(x, y) =
          ((alphaGreen + half) >> shift & kLanes) << 8 | ((redBlue + half) >> shift & kLanes);
    }
  }
  return out;
}

// Each destination pixel averages the source area it covers, partial pixels by their share.
ArgbImage AreaAverage(const ArgbImage& image, const PixelRect& source, uint32_t width,
                      uint32_t height) {
  if (HalvesOrStays(source.Width(), width) && HalvesOrStays(source.Height(), height))
    return WholeStepAverage(image, source, width, height);
  ArgbImage out(width, height);
  double scaleX = static_cast<double>(source.Width()) / width;
  double scaleY = static_cast<double>(source.Height()) / height;
  for (uint32_t y = 0; y < height; ++y) {
    // The output pixel covers source span top..bottom. Each source pixel it overlaps is weighted
    // by its overlap area. With scale 1.5, x 0 covers 0..1.5, so sx 0 gets weight 1 and sx 1 gets
    // weight 0.5.
    double top = y * scaleY, bottom = (y + 1) * scaleY;
    for (uint32_t x = 0; x < width; ++x) {
      double left = x * scaleX, right = (x + 1) * scaleX;
      Accumulator sum;
      float total = 0;
      for (auto sy = static_cast<uint32_t>(top); sy < source.Height() && sy < bottom; ++sy) {
        double coverY = std::min<double>(sy + 1, bottom) - std::max<double>(sy, top);
        for (auto sx = static_cast<uint32_t>(left); sx < source.Width() && sx < right; ++sx) {
          double coverX = std::min<double>(sx + 1, right) - std::max<double>(sx, left);
          auto weight = static_cast<float>(coverX * coverY);
          sum.Add(image.At(source.left + sx, source.top + sy), weight);
          total += weight;
        }
      }
      out.At(x, y) = total > 0 ? sum.Pack(total) : 0;
    }
  }
  return out;
}

}  // namespace

bool IsValidFilter(DWORD filter) {
  if (filter == D3DX_DEFAULT) return true;
  DWORD kind = filter & kFilterKindMask;
  DWORD flags = filter & ~kFilterKindMask;
  // The kind must lie in the range from NONE to BOX, and the only flags allowed are mirror and
  // dither.
  return kind >= D3DX_FILTER_NONE && kind <= D3DX_FILTER_BOX &&
         (flags & ~(D3DX_FILTER_MIRROR | D3DX_FILTER_DITHER)) == 0;
}

ArgbImage Resample(const ArgbImage& image, const PixelRect& source, uint32_t width, uint32_t height,
                   DWORD filter) {
  // An empty source or destination gives a zero-filled image of the requested size.
  if (width == 0 || height == 0 || source.Width() == 0 || source.Height() == 0) {
    return ArgbImage(width, height, 0);
  }
  // D3DX_DEFAULT means box filtering, and it carries no flags.
  DWORD kind = filter == D3DX_DEFAULT ? D3DX_FILTER_BOX : filter & kFilterKindMask;
  if (kind == D3DX_FILTER_NONE) return Crop(image, source, width, height);
  // When the size is unchanged, the pixels are copied whatever the filter kind.
  if (width == source.Width() && height == source.Height())
    return Crop(image, source, width, height);
  if (kind == D3DX_FILTER_POINT) return Nearest(image, source, width, height);
  bool shrinking = width <= source.Width() && height <= source.Height();
  // Any kind other than linear uses area averaging only when neither side grows. Otherwise it
  // falls through to bilinear.
  if (kind != D3DX_FILTER_LINEAR && shrinking) return AreaAverage(image, source, width, height);
  // D3DX_DEFAULT passes no flags, so neighbours past the edge wrap rather than mirror.
  return Bilinear(image, source, width, height, filter == D3DX_DEFAULT ? 0 : filter);
}

void ApplyColourKey(ArgbImage& image, d3d::D3DCOLOR key) {
  // A key of 0 does nothing. Otherwise only pixels equal to the key in all four bytes, alpha
  // included, become 0.
  if (key == 0) return;
  std::replace(image.pixels.begin(), image.pixels.end(), key, 0u);
}

std::vector<ArgbImage> BuildMipChain(const ArgbImage& level0, uint32_t count, DWORD filter) {
  std::vector<ArgbImage> levels;
  levels.reserve(count);  // keeps above pointing at a live level
  const ArgbImage* above = &level0;
  // Each level is resampled from the one before it, at the size MipDimension gives for level0.
  // Level 0 itself is not returned, so the result has count − 1 images, and none when count is 0
  // or 1.
  for (uint32_t level = 1; level < count; ++level) {
    PixelRect whole{0, 0, above->width, above->height};
    levels.push_back(Resample(*above, whole, d3d::MipDimension(level0.width, level),
                              d3d::MipDimension(level0.height, level), filter));
    above = &levels.back();
  }
  return levels;
}

}  // namespace d3dx
