// BM_ContinueToFirstFrame: the wall time from the launcher's Continue to the first turn of the
// event loop in flight (the first frame of the fly-by drawn), Apollo 11's Approach P64 on the
// default program folder, on the OpenGL device as below, the process's first flight each time.
//
// BM_TwentyFlights: a session of 20 flights of different missions in one process, from the
// launcher, drawn through the library on the OpenGL device (surfaceless, on Mesa's software
// rasteriser): each flight flown a few seconds into its fly-by and left for the launcher, then the
// next. After each flight it prints what the session holds (session_holdings.h): the engine's
// objects, the sounds loaded, the library's tables, the device's live objects and their memory, the
// heap in use and the resident memory. A session that does not grow shows the same figures after
// flight 20 as after flight 2. The counters are flight 20's less flight 2's (goal: 0 each).
//
// The Orbital mission flies first: its command module and orbital Moon stay built once made (a
// later Orbital flight only gives them their pictures again), so from flight 2 on every flight
// leaves the same kept scene behind. The launcher hands the C library's freed memory back to the
// system, so the resident memory follows the heap in use; the heap in use depends on the moment of
// the flight it was left at (a race or an ascent holds more).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/program_start.h"
#include "platform/engine_draw/library_backend.h"
#include "tests/journeys/session_holdings.h"

namespace {

constexpr int kFlights = 20;
// Turns of the event loop a flight runs once started (a few seconds of its fly-by): the scene,
// cockpit and sounds of a flight are all made by then.
constexpr int kFlightSteps = 300;
constexpr double kBytesPerMb = 1024.0 * 1024.0;

// The program on a copy of the default folder, drawing on the OpenGL device; its launcher.
DriverDialogForm& StartOnTheGlDevice(TempFolder& copy, forms::VirtualClock& clock) {
  EngineBackendMaker = [] { return engine::MakeLibraryBackend(engine::GlDirect3D()); };
  bench::StartProgram(MAROVIN_PROGRAM_FOLDER, copy, clock);
  return *DriverDialog;
}

void BM_ContinueToFirstFrame(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  for (auto _ : state) {
    TempFolder copy;
    forms::VirtualClock clock;
    DriverDialogForm& launcher = StartOnTheGlDevice(copy, clock);
    flight_program::ChooseInLauncher("Apollo 11", "Approach P64");
    Clock::time_point clicked;
    double seconds = 0;
    bool flown = false;
    // Posted: the flight runs inside the click, and the watch goes on meanwhile.
    forms::script::PostUserAction([&] {
      clicked = Clock::now();
      launcher.Command_Continue.UserClick();
    });
    bench::RunWatched(clock, [&] {
      if (!flown && RunFlag) {
        seconds = std::chrono::duration<double>(Clock::now() - clicked).count();
        flown = true;
        bench::LeaveFlight();
      } else if (flown && DriverDialog->Visible()) {
        launcher.Command_Quit.UserClick();
        return false;
      }
      return true;
    });
    EngineBackendMaker = nullptr;
    if (!flown) {
      state.SkipWithError("the flight did not start");
      return;
    }
    state.SetIterationTime(seconds);
  }
}
BENCHMARK(BM_ContinueToFirstFrame)->Iterations(3)->UseManualTime()->Unit(benchmark::kSecond);

void Print(const std::vector<journey::Holdings>& after) {
  std::printf(
      "              engine                                  sounds  library              "
      "device             process\n"
      "after flight  textures  materials  fonts  lights  meshes          textures  materials  "
      "lights  objects  MB     heap MB  resident MB\n");
  for (size_t k = 0; k < after.size(); ++k) {
    const journey::Holdings::Objects& held = after[k].objects;
    std::printf(
        "%12zu  %8zu  %9zu  %5zu  %6zu  %6zu  %6zu  %8zu  %9zu  %6zu  %7zu  %6.1f  %7.1f  %11.1f\n",
        k + 1, held.textures, held.materials, held.fonts, held.lights, held.meshes, held.sounds,
        held.libraryTextures, held.libraryMaterials, held.libraryLights, held.deviceObjects,
        static_cast<double>(held.deviceBytes) / kBytesPerMb,
        static_cast<double>(after[k].heapBytes) / kBytesPerMb,
        static_cast<double>(after[k].residentBytes) / kBytesPerMb);
  }
}

void BM_TwentyFlights(benchmark::State& state) {
  for (auto _ : state) {
    TempFolder copy;
    forms::VirtualClock clock;
    DriverDialogForm& launcher = StartOnTheGlDevice(copy, clock);
    int16_t orbital = 0;
    while (orbital < launcher.Combo1.ListCount() && launcher.Combo1.List(orbital) != "Orbital")
      ++orbital;
    std::vector<journey::Holdings> after;
    int flown = 0;
    bool flying = false;
    int steps = 0;
    // Flight k: the k-th mission of the list from the Orbital one on, and its (k / missions)-th
    // flight; the last two flights are the first two again, so that after flight 20 the figures
    // of flight 2 return.
    const auto choose = [&](int flight) {
      const int k = flight % (kFlights - 2);
      const int16_t missions = launcher.Combo1.ListCount();
      launcher.Combo1.UserChoose(static_cast<int16_t>((k + orbital) % missions));
      const int16_t flights = launcher.Combo2.ListCount();
      launcher.Combo2.UserChoose(static_cast<int16_t>(k / missions % flights));
      std::printf("flight %2d: %s, %s\n", flight + 1,
                  launcher.Combo1.List(launcher.Combo1.ListIndex()).c_str(),
                  launcher.Combo2.List(launcher.Combo2.ListIndex()).c_str());
      std::fflush(stdout);
    };
    bench::RunWatched(clock, [&] {
      if (!flying && DriverDialog->Visible()) {
        if (flown > 0 && static_cast<int>(after.size()) < flown)
          after.push_back(journey::HoldingsNow());
        if (flown == kFlights) {
          launcher.Command_Quit.UserClick();
          return false;
        }
        choose(flown++);
        flying = true;
        steps = 0;
        // Posted: the flight runs inside the click, and this watch goes on meanwhile.
        forms::script::PostUserAction([&launcher] { launcher.Command_Continue.UserClick(); });
      } else if (flying && RunFlag) {
        if (++steps >= kFlightSteps) {
          flying = false;
          bench::LeaveFlight();
        }
      }
      return true;
    });
    EngineBackendMaker = nullptr;
    Print(after);
    if (after.size() < 2) {
      state.SkipWithError("fewer than two flights were flown");
      continue;
    }
    const journey::Holdings::Objects& second = after[1].objects;
    const journey::Holdings::Objects& last = after.back().objects;
    const auto grown = [](size_t a, size_t b) {
      return static_cast<double>(a) - static_cast<double>(b);
    };
    state.counters["textures_grown"] = grown(last.textures, second.textures);
    state.counters["materials_grown"] = grown(last.materials, second.materials);
    state.counters["fonts_grown"] = grown(last.fonts, second.fonts);
    state.counters["lights_grown"] = grown(last.lights, second.lights);
    state.counters["meshes_grown"] = grown(last.meshes, second.meshes);
    state.counters["sounds_grown"] = grown(last.sounds, second.sounds);
    state.counters["library_textures_grown"] = grown(last.libraryTextures, second.libraryTextures);
    state.counters["library_materials_grown"] =
        grown(last.libraryMaterials, second.libraryMaterials);
    state.counters["device_objects_grown"] = grown(last.deviceObjects, second.deviceObjects);
    state.counters["device_mb_grown"] = grown(last.deviceBytes, second.deviceBytes) / kBytesPerMb;
    state.counters["heap_mb_grown"] =
        grown(after.back().heapBytes, after[1].heapBytes) / kBytesPerMb;
    state.counters["resident_mb_grown"] =
        grown(after.back().residentBytes, after[1].residentBytes) / kBytesPerMb;
  }
}
BENCHMARK(BM_TwentyFlights)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
