// Exports called wrongly, as a careless caller would: each refusal returns its code and says so in
// the log, and nothing overflows, dereferences a null pointer or allocates what the call names.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>

#include "tests/library/core/library_fixture.h"

namespace {

using BadArguments = LibraryTest;

TEST_F(BadArguments, NullVectorsAreRefusedWithALogLine) {
  d3d::D3DVECTOR out{};
  const d3d::D3DVECTOR a{1, 2, 3};
  float f = 0;
  const struct {
    const char* call;
    std::function<int32_t()> run;
    const char* logged;
  } cases[] = {
      {"subtract, no out", [&] { return Maths_VectorSubtract(nullptr, &a, &a); },
       "MATHS : Maths_VectorSubtract : a vector is missing (null)"},
      {"subtract, no b", [&] { return Maths_VectorSubtract(&out, &a, nullptr); },
       "MATHS : Maths_VectorSubtract : a vector is missing (null)"},
      {"add, no a", [&] { return Maths_VectorAdd(&out, nullptr, &a); },
       "MATHS : Maths_VectorAdd : a vector is missing (null)"},
      {"scale, no v", [&] { return Maths_VectorScale(&out, nullptr, 2.0f); },
       "MATHS : Maths_VectorScale : a vector is missing (null)"},
      {"triangle, no point",
       [&] { return D3DX_IntersectTri2(&a, &a, &a, &a, &a, &f, &f, &f, &out, nullptr); },
       "MATHS : D3DX_IntersectTri2 : a pointer is missing (null)"},
      {"triangle, no vertex",
       [&] { return D3DX_IntersectTri2(nullptr, &a, &a, &a, &a, &f, &f, &f, &out, &out); },
       "MATHS : D3DX_IntersectTri2 : a pointer is missing (null)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    EXPECT_EQ(c.run(), 0);
    EXPECT_TRUE(Logged(c.logged));
  }
  EXPECT_EQ(Maths_VectorSubtractF(&out, &a, nullptr), nullptr);
  EXPECT_EQ(Maths_VectorSubtract(&out, &a, &a), 1);
  EXPECT_TRUE(Near(out, {0, 0, 0}));
}

// Counts at the ends of the 32-bit range are refused, or clipped, without a signed overflow.
TEST_F(BadArguments, CountsAtTheEndsOfTheRangeDoNotOverflow) {
  for (const int32_t resolution : {INT32_MIN, INT32_MAX}) {
    EXPECT_EQ(CloudSky_Init(1, resolution), 0) << resolution;
    EXPECT_TRUE(Logged("ATMOSPHERE : CloudSky_Init : 1 layers of resolution " +
                       std::to_string(resolution) + " can't be made"));
  }
  EXPECT_EQ(Terrain_Create(INT32_MAX), 0);
  EXPECT_TRUE(Logged("LANDSCAPE : Can't create the landscape object #2147483647"));

  ASSERT_EQ(CreateDevice(), d3d::D3D_OK);
  ASSERT_EQ(Terrain_Create(0), 0);
  ASSERT_EQ(Terrain_GenerateEmptyTerrain(0, 2, 2, 2, 0, 0), 0);
  EXPECT_EQ(Terrain_ExpandTexture(0, 1, 1, 1, INT32_MAX, INT32_MAX, 1), 1);
}

// A record the table grew by, never created, has nothing to free.
TEST_F(BadArguments, FreeingATerrainNeverCreatedFreesNothing) {
  ASSERT_EQ(Terrain_Create(3), 3);
  for (const int32_t id : {0, 2, 3, 4, -1}) EXPECT_EQ(Terrain_FreeMemory(id), 0) << id;
}

}  // namespace
