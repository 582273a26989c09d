#include "platform/engine/height_grid.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <fstream>

#include "platform/win/byte_reader.h"
#include "platform/win/byte_writer.h"

namespace engine {

namespace {

constexpr char kMagic[4] = {'M', 'H', 'G', 'T'};
constexpr uint32_t kVersion = 1;
constexpr size_t kHeaderBytes = 20;

static_assert(std::endian::native == std::endian::little, "heights are stored little-endian");

bool Wrong(std::string* why, const std::string& reason) {
  if (why) *why = reason;
  return false;
}

std::optional<HeightGrid> Refuse(std::string* why, const std::string& reason) {
  Wrong(why, reason);
  return std::nullopt;
}

// The grid's size and spacing, its heights not yet read; false with `why` on a bad header. The
// heights must then take exactly heightBytes.
bool ReadHeader(std::span<const uint8_t> header, size_t heightBytes, HeightGrid& grid,
                std::string* why) {
  win::ByteReader reader(header);
  const auto magic = reader.Bytes(sizeof kMagic);
  if (magic.empty() || std::memcmp(magic.data(), kMagic, sizeof kMagic) != 0)
    return Wrong(why, "not a height grid");
  if (reader.U32() != kVersion) return Wrong(why, "unknown height grid version");
  grid.columns = reader.U32();
  grid.rows = reader.U32();
  grid.spacing = reader.F32();
  if (!reader.Ok()) return Wrong(why, "height grid header cut short");
  if (grid.columns < 2 || grid.rows < 2 || grid.columns > HeightGrid::kMaxSide ||
      grid.rows > HeightGrid::kMaxSide)
    return Wrong(why, "height grid size out of range");
  if (!std::isfinite(grid.spacing) || grid.spacing <= 0)
    return Wrong(why, "height grid spacing not positive");
  if (heightBytes != size_t{grid.columns} * grid.rows * sizeof(float))
    return Wrong(why, "height grid size does not match its heights");
  return true;
}

std::optional<HeightGrid> Finite(HeightGrid&& grid, std::string* why) {
  for (const float height : grid.heights)
    if (!std::isfinite(height)) return Refuse(why, "height grid holds a value that is not a number");
  return std::move(grid);
}

}  // namespace

std::optional<HeightGrid> ReadHeightGrid(std::span<const uint8_t> bytes, std::string* why) {
  HeightGrid grid;
  const size_t header = std::min(bytes.size(), kHeaderBytes);
  if (!ReadHeader(bytes.first(header), bytes.size() - header, grid, why)) return std::nullopt;
  grid.heights.resize(size_t{grid.columns} * grid.rows);
  std::memcpy(grid.heights.data(), bytes.data() + kHeaderBytes, bytes.size() - kHeaderBytes);
  return Finite(std::move(grid), why);
}

std::optional<HeightGrid> ReadHeightGridFile(const std::filesystem::path& path, std::string* why) {
  if (std::string tooLarge = win::FileTooLarge(path, kMaxHeightGridBytes, "a height grid");
      !tooLarge.empty())
    return Refuse(why, tooLarge);
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  const std::streamoff size = file ? static_cast<std::streamoff>(file.tellg()) : -1;
  if (size < 0) return Refuse(why, "cannot read " + path.string());
  uint8_t header[kHeaderBytes] = {};
  const size_t headerBytes = std::min(static_cast<size_t>(size), kHeaderBytes);
  file.seekg(0);
  HeightGrid grid;
  std::string wrong;
  if (!file.read(reinterpret_cast<char*>(header), static_cast<std::streamsize>(headerBytes)) ||
      !ReadHeader(std::span(header, headerBytes), static_cast<size_t>(size) - headerBytes, grid,
                  &wrong))
    return Refuse(why, path.string() + ": " + (wrong.empty() ? "cannot be read" : wrong));
  grid.heights.resize(size_t{grid.columns} * grid.rows);
  if (!file.read(reinterpret_cast<char*>(grid.heights.data()),
                 static_cast<std::streamsize>(grid.heights.size() * sizeof(float))))
    return Refuse(why, "cannot read " + path.string());
  auto read = Finite(std::move(grid), &wrong);
  if (!read) return Refuse(why, path.string() + ": " + wrong);
  return read;
}

std::vector<uint8_t> WriteHeightGrid(const HeightGrid& grid) {
  win::ByteWriter writer;
  writer.Bytes(std::span(reinterpret_cast<const uint8_t*>(kMagic), sizeof kMagic));
  writer.U32(kVersion);
  writer.U32(grid.columns);
  writer.U32(grid.rows);
  writer.F32(grid.spacing);
  for (float height : grid.heights) writer.F32(height);
  return writer.Data();
}

}  // namespace engine
