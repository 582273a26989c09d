// What one counted frame cost the rasteriser, whatever the machine's load, as a benchmark's
// counters: draws, fragments shaded, vertices handed in and vertices shaded.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/engine.h"

namespace bench {

inline void CountFrame(benchmark::State& state, const std::vector<engine::PassCost>& passes) {
  const engine::PassCost frame = engine::Engine::FrameTotal(passes);
  state.counters["draws"] = static_cast<double>(frame.draws);
  state.counters["fragments"] = static_cast<double>(frame.fragments);
  state.counters["vertices"] = static_cast<double>(frame.vertices);
  state.counters["shaded_vertices"] = static_cast<double>(frame.shadedVertices);
}

// A windowed frame ends in a flipped blit of the back buffer into the window, which a surfaceless
// device has no window for: counted as the blit shades it, one quad and a fragment for each pixel
// of the back buffer (the window being its size).
inline void CountPresent(std::vector<engine::PassCost>& passes, int32_t width, int32_t height) {
  constexpr uint64_t kQuadVertices = 4;
  auto found = std::ranges::find(passes, std::string("present"), &engine::PassCost::name);
  if (found == passes.end()) found = passes.insert(passes.end(), {"present"});
  found->draws += 1;
  found->fragments += static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
  found->vertices += kQuadVertices;
  found->shadedVertices += kQuadVertices;
}

}  // namespace bench
