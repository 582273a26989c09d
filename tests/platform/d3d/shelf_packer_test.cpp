/*
 * Exercises ShelfPacker only through its outside. Each test calls Place with a width and height
 * and reads back an optional rectangle. The tests assert the rectangle's size, that it lies inside
 * the packer's area and apart from earlier ones, and that sizes that cannot be placed yield
 * nothing. They also check that GiveBack lets a rectangle be handed out again.
 */
#include "platform/d3d/shelf_packer.h"

#include <gtest/gtest.h>

#include <vector>

namespace d3d {
namespace {

using Rect = ShelfPacker::Rect;

// Intervals are half-open, so rectangles that only share an edge do not count: a at x 0 with width
// 64 and b at x 64 give 64 < 64, which is false.
bool Overlap(const Rect& a, const Rect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// The small render textures of a scene, in the order they are made: each gets a rectangle of its
// own, inside.
TEST(ShelfPacker, PlacesEachRectangleInsideAndApart) {
  constexpr UINT kSide = 1024;
  ShelfPacker packer(kSide, kSide);
  const std::vector<std::pair<UINT, UINT>> sizes = {
      {64, 512},  {64, 512}, {32, 256}, {32, 256},  {32, 32},  {128, 256},
      {128, 256}, {128, 32}, {128, 32}, {128, 32},  {128, 32}, {128, 32},
      {128, 32},  {64, 32},  {128, 32}, {128, 128}, {64, 128}};
  std::vector<Rect> placed;
  for (const auto& [width, height] : sizes) {
    const auto rect = packer.Place(width, height);
    ASSERT_TRUE(rect) << width << " x " << height;
    EXPECT_EQ(rect->width, width);
    EXPECT_EQ(rect->height, height);
    EXPECT_LE(rect->x + width, kSide);
    EXPECT_LE(rect->y + height, kSide);
    for (const Rect& other : placed) EXPECT_FALSE(Overlap(*rect, other));
    placed.push_back(*rect);
  }
}

TEST(ShelfPacker, GivesNothingWhereNothingFitsAndReusesWhatIsGivenBack) {
  ShelfPacker packer(64, 64);
  EXPECT_FALSE(packer.Place(128, 8)) << "wider than all";
  EXPECT_FALSE(packer.Place(8, 128)) << "taller than all";
  EXPECT_FALSE(packer.Place(0, 8));
  const auto top = packer.Place(64, 32);
  const auto bottom = packer.Place(64, 32);
  ASSERT_TRUE(top && bottom);
  EXPECT_FALSE(packer.Place(16, 16)) << "full";
  packer.GiveBack(*top);
  // Once the 64 x 32 top is given back, a 32 x 32 request still fails, while a fresh 64 x 32
  // request gets exactly the same rectangle.
  EXPECT_FALSE(packer.Place(32, 32)) << "only its own size reuses a rectangle";
  EXPECT_EQ(packer.Place(64, 32), top);
}

}  // namespace
}  // namespace d3d
