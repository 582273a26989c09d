// Landscape height files: a small binary grid of our own.
//
// Layout, little-endian:
//   offset 0   4 bytes  "MHGT"
//   offset 4   uint32   version, 1
//   offset 8   uint32   columns (along x), 2 to 2049
//   offset 12  uint32   rows (along z), 2 to 2049
//   offset 16  float32  spacing between neighbouring samples [world units], finite and > 0
//   offset 20  float32  heights [world units], columns x rows, row by row from z = 0, each row
//                       from x = 0; every value finite
// Nothing may follow the heights. The grid's corner sample (0, 0) lies at the landscape's position.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace engine {

struct HeightGrid {
  // Drawn, a grid takes about 30 times its own size in vertex and index buffers (largest grid:
  // 17 MB of heights, 0.5 GB drawn); four times the side of the shipped finest tile.
  static constexpr uint32_t kMaxSide = 2049;  // samples

  uint32_t columns = 0;
  uint32_t rows = 0;
  float spacing = 1.0f;  // world units
  std::vector<float> heights;

  float At(uint32_t column, uint32_t row) const { return heights[size_t{row} * columns + column]; }
  float& At(uint32_t column, uint32_t row) { return heights[size_t{row} * columns + column]; }
};

// The bytes of the largest grid accepted.
inline constexpr size_t kMaxHeightGridBytes =
    20 + size_t{HeightGrid::kMaxSide} * HeightGrid::kMaxSide * sizeof(float);

// The grid, or nothing with `why` saying what is wrong with the bytes.
std::optional<HeightGrid> ReadHeightGrid(std::span<const uint8_t> bytes,
                                         std::string* why = nullptr);
// The grid of a file, read straight into its heights so that nothing but the grid is held; or
// nothing with `why` naming the file and what is wrong with it (too large: its size and the limit).
std::optional<HeightGrid> ReadHeightGridFile(const std::filesystem::path& path, std::string* why);
std::vector<uint8_t> WriteHeightGrid(const HeightGrid& grid);

}  // namespace engine
