// What loading the largest height grid takes at its peak, counted through the allocator: the
// grid's own heights and little more. The count replaces operator new for this program alone.
#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <vector>

#include "platform/engine/height_grid.h"
#include "platform/engine/landscape.h"
#include "tests/platform/engine/engine_fixture.h"

namespace {

// Bytes allocated and not yet freed since counting began, and their most; one thread only.
bool counting = false;
int64_t live = 0;
int64_t peak = 0;

void Count(void* block, int64_t sign) {
  if (!counting || block == nullptr) return;
  live += sign * static_cast<int64_t>(malloc_usable_size(block));
  peak = std::max(peak, live);
}

// Both deletes free here: the sized one calling the plain one would, once inlined, hand a block
// from malloc to an operator delete, which the compiler reports as a mismatch.
void Release(void* block) noexcept {
  Count(block, -1);
  std::free(block);
}

}  // namespace

void* operator new(size_t size) {
  void* block = std::malloc(std::max<size_t>(size, 1));
  if (block == nullptr) throw std::bad_alloc();
  Count(block, 1);
  return block;
}
void operator delete(void* block) noexcept { Release(block); }
void operator delete(void* block, size_t) noexcept { Release(block); }

namespace {

using HeightGridPeak = EngineTest;

TEST_F(HeightGridPeak, TheLargestGridTakesItsHeightsAndLittleMore) {
  constexpr uint32_t kSide = engine::HeightGrid::kMaxSide;
  {
    // Written row by row, so that no copy of the file is held before counting starts.
    std::vector<uint8_t> header = engine::WriteHeightGrid(engine::HeightGrid{kSide, 1, 1.0f, {}});
    const uint32_t rows = kSide;
    std::memcpy(&header[12], &rows, sizeof rows);
    std::ofstream file(folder.Path() / "largest.ht", std::ios::binary);
    file.write(reinterpret_cast<const char*>(header.data()), 20);
    const std::vector<float> row(kSide, 2.5f);
    for (uint32_t r = 0; r < rows; ++r)
      file.write(reinterpret_cast<const char*>(row.data()),
                 static_cast<std::streamsize>(kSide * sizeof(float)));
  }
  engine::EngineLandscape land(engine);
  constexpr int64_t kHeightBytes = int64_t{kSide} * kSide * sizeof(float);
  constexpr int64_t kSlack = 1 << 20;  // paths, messages and the stream's buffer [bytes]
  live = peak = 0;
  counting = true;
  land.LoadHeightMap(ProgramPath("largest.ht"));
  counting = false;
  ASSERT_TRUE(land.Loaded());
  EXPECT_FLOAT_EQ(land.Grid().At(kSide - 1, kSide - 1), 2.5f);
  EXPECT_LE(peak, kHeightBytes + kSlack) << "the heights take " << kHeightBytes;
}

}  // namespace
