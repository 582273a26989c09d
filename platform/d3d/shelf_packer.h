// Places rectangles side by side in one bigger one, in rows ("shelves") of equal height. The OpenGL
// device shares one target among its small render textures this way (see gl_renderer.cpp). The
// textures of a scene come in a handful of sizes that are released and made again together, so a
// rectangle given back goes to the next request of its exact size and nothing is compacted.
#pragma once

#include "platform/d3d/types.h"

#include <optional>
#include <vector>

namespace d3d {

class ShelfPacker {
 public:
  struct Rect {
    UINT x = 0;
    UINT y = 0;
    UINT width = 0;
    UINT height = 0;

    bool operator==(const Rect&) const = default;
  };

  ShelfPacker(UINT width, UINT height) : width_(width), height_(height) {}

  // A free rectangle of that size, or nothing when none is left.
  std::optional<Rect> Place(UINT width, UINT height);
  // Frees a rectangle that Place handed out.
  void GiveBack(const Rect& rect) { given_.push_back(rect); }

 private:
  struct Shelf {
    UINT y;
    UINT height;
    UINT used;  // width taken from the left
  };

  UINT width_;
  UINT height_;
  UINT shelvesHeight_ = 0;  // taken from the top
  std::vector<Shelf> shelves_;
  std::vector<Rect> given_;
};

}  // namespace d3d
