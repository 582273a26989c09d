#include "platform/d3d/shelf_packer.h"

#include <algorithm>

namespace d3d {

std::optional<ShelfPacker::Rect> ShelfPacker::Place(UINT width, UINT height) {
  const auto given = std::ranges::find_if(
      given_, [&](const Rect& rect) { return rect.width == width && rect.height == height; });
  if (given != given_.end()) {
    const Rect rect = *given;
    given_.erase(given);
    return rect;
  }
  if (width == 0 || height == 0 || width > width_) return std::nullopt;
  // Only a shelf of the very height: the sizes are few, and a lower rectangle on a higher shelf
  // would leave the space above it unused for good.
  for (Shelf& shelf : shelves_) {
    if (shelf.height == height && width_ - shelf.used >= width) {
      const Rect rect{shelf.used, shelf.y, width, height};
      shelf.used += width;
      return rect;
    }
  }
  if (height_ - shelvesHeight_ < height) return std::nullopt;
  shelves_.push_back({shelvesHeight_, height, width});
  shelvesHeight_ += height;
  return Rect{0, shelves_.back().y, width, height};
}

}  // namespace d3d
