// What one counted frame cost the rasteriser, whatever the machine's load, as a benchmark's
// counters: draws, fragments shaded, vertices handed in and vertices shaded.
#pragma once

#include <benchmark/benchmark.h>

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

}  // namespace bench
