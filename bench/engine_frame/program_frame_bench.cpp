// The program's own frames through the real backend, so that what the bench counts is what a user
// flies: the program started from its entry on a copy of the default program folder, on a
// 1280 x 1024 desktop (its window opens at the size it takes there under Xvfb), its engine drawing
// through the library on the OpenGL device (surfaceless, on Mesa's software rasteriser), an Apollo
// 11, Apollo 15 or Orbital flight chosen in the launcher and flown through the real loop on the
// virtual clock. At the moment each benchmark names (in the opening fly-by, in powered flight at
// altitude just after the menu's Start, in the approach's own descent below 1,500, 1,000, 600 and
// 300 ft, in Apollo 15's below 600 and 300 ft, below 150 ft in either mission's short flight, or
// docked in lunar orbit just after Start) it counts one frame's passes (a line before the table
// gives them), records one frame's draws for the plain OpenGL peer (plain_gl_frame.h), then times
// whole frames of the loop, each to its pixels, in blocks alternating with the peer's drawing of
// the recorded frame, and beside their time gives the main thread's processor time per frame
// (main_thread_ms): the software rasteriser shades vertices and sets up triangles on the thread
// that draws, so that share does not spread over its threads. The window's present is counted as
// the blit a windowed frame ends in (CountPresent), though a surfaceless device has no window to
// show the frame in, and is not timed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <GL/gl.h>
#include "bench/alternating_blocks.h"
#include "bench/engine_frame/frame_counts.h"
#include "bench/engine_frame/plain_gl_frame.h"
#include "bench/program_start.h"
#include "bench/stable_allocator.h"
#include "library/core/vortanautil.h"
#include "platform/d3d/headless.h"
#include "platform/engine_draw/library_backend.h"
#include "program/flight/flight_state.h"
#include "program/missions/launcher_forms.h"

namespace {

// As the Xvfb screen the program flies on.
constexpr forms::ScreenInfo kDesktop{1280, 1024, 32, 60};
constexpr int kSettleFrames = 30;  // frames into the moment before anything is counted
constexpr int kTimedFrames = 60;

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The processor time this thread has spent: a frame's main-thread work, without the time it waits
// for the rasteriser's threads.
double ThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// One measurement's course through the loop, a step a frame.
class FrameTimer {
 public:
  FrameTimer(benchmark::State& state, std::string label)
      : state_(state), label_(std::move(label)) {}

  // Called between two frames of the moment measured; false once the timing is over.
  bool Between() {
    if (++settled_ < kSettleFrames) return true;
    if (settled_ == kSettleFrames) {
      Engine->Backend().SetFrameStatistics(true);  // the next frame is counted
      return true;
    }
    if (!peer_ && passes_.empty()) {
      passes_ = Engine->Backend().FrameStatistics();
      bench::CountPresent(passes_, Engine->Width(), Engine->Height());
      KeepPicture();
      Engine->Backend().SetFrameStatistics(false);
      Internal_GetDevice(&device_);
      d3d::Headless(device_)->SetRecording(true);
      return true;
    }
    if (!peer_) {
      d3d::HeadlessControl* recorder = d3d::Headless(device_);
      recorder->SetRecording(false);
      peer_ = std::make_unique<bench::PlainGlFrame>(recorder->Draws());
      recorder->ClearDraws();
      if (!peer_->Ready()) {
        state_.SkipWithError("no plain OpenGL context");
        return false;
      }
      bench::SecondsFor([this] { peer_->Frame(); }, bench::kWarmUpSteps);
      Report();
      return Timed();
    }
    return Timed();
  }

 private:
  // Each frame ends when its pixels are drawn; a block of the peer's frames follows every
  // kStepsPerBlock of ours, outside their timing.
  bool Timed() {
    glFinish();  // the device's context is current after its present
    if (started_) {
      mainThreadSeconds_ += ThreadSeconds() - threadStamp_;
      ourSeconds_ += Seconds(Clock::now() - stamp_);
      state_.SetIterationTime(Seconds(Clock::now() - stamp_));
      if (++inBlock_ == bench::kStepsPerBlock) {
        inBlock_ = 0;
        peerSeconds_ += bench::SecondsFor([this] { peer_->Frame(); }, bench::kStepsPerBlock);
      }
    }
    started_ = true;
    if (!state_.KeepRunning()) {
      const auto frames = static_cast<double>(state_.iterations());
      state_.counters["plain_ratio"] = ourSeconds_ / peerSeconds_;
      state_.counters["plain_gl_ms"] = peerSeconds_ * 1000 / frames;
      state_.counters["main_thread_ms"] = mainThreadSeconds_ * 1000 / frames;
      state_.counters["frames_per_second"] =
          benchmark::Counter(frames, benchmark::Counter::kIsRate);
      return false;
    }
    stamp_ = Clock::now();
    threadStamp_ = ThreadSeconds();
    return true;
  }

  // With MAROVIN_FRAME_PICTURES naming a folder, the counted frame's back buffer goes there as raw
  // 32-bit pixels, row after row, so that a change meant to draw the same frame can be compared.
  void KeepPicture() {
    const char* folder = std::getenv("MAROVIN_FRAME_PICTURES");
    if (folder == nullptr) return;
    const std::vector<uint32_t> pixels =
        Engine->Backend().ReadBackBuffer(Engine->Width(), Engine->Height());
    std::string file = label_;
    std::ranges::replace_if(
        file, [](char c) { return std::isalnum(c) == 0; }, '_');
    std::ofstream(std::string(folder) + "/" + file + ".argb", std::ios::binary)
        .write(reinterpret_cast<const char*>(pixels.data()),
               static_cast<std::streamsize>(pixels.size() * sizeof(uint32_t)));
  }

  void Report() {
    bench::CountFrame(state_, passes_);
    std::printf("%s, %d x %d (mode %d x %d): %s\n", label_.c_str(), Engine->Width(),
                Engine->Height(), DisplayModeWidth, DisplayModeHeight,
                engine::Engine::FrameStatisticsLine(passes_).c_str());
  }

  benchmark::State& state_;
  std::string label_;
  int settled_ = 0;
  std::vector<engine::PassCost> passes_;
  d3d::IDirect3DDevice8* device_ = nullptr;
  std::unique_ptr<bench::PlainGlFrame> peer_;
  bool started_ = false;
  Clock::time_point stamp_;
  int inBlock_ = 0;
  double ourSeconds_ = 0, peerSeconds_ = 0;
  double threadStamp_ = 0, mainThreadSeconds_ = 0;
};

// Where in the flight frames are timed: in the fly-by, or in powered flight once the menu's Start
// is pressed, as soon as it flies or once below belowFeet; flown down there by the flight's own
// guidance, or at kQuickDescent under the automatic throttle (the short flight hovers).
struct Moment {
  bool flyBy = false;
  int32_t belowFeet = 0;
  bool quick = false;
};
constexpr Moment kFlyBy{true};
constexpr Moment kPoweredFlight{};
constexpr int32_t kNearTheGround = 150;  // ft: dust, rocks and the near tiles show
constexpr float kQuickDescent = 30;      // ft/s

// Flies the mission's flight from the launcher and times frames at the moment; the program then
// goes back to its launcher and ends.
void FlyAndTime(benchmark::State& state, const char* mission, const char* flight, Moment moment) {
  bench::StableAllocator();
  EngineBackendMaker = [] { return engine::MakeLibraryBackend(engine::GlDirect3D()); };
  // The launcher offers the one mode of the desktop, as it offers the one of the Xvfb screen.
  d3d::SetDirect3DCreator([] {
    d3d::HeadlessConfig config;
    config.desktop = {static_cast<d3d::UINT>(kDesktop.widthPixels),
                      static_cast<d3d::UINT>(kDesktop.heightPixels),
                      static_cast<d3d::UINT>(kDesktop.refreshHz), d3d::D3DFMT_X8R8G8B8};
    config.adapters[0].modes = {config.desktop};
    return d3d::CreateHeadlessDirect3D(config);
  });
  TempFolder copy;
  forms::VirtualClock clock;
  bench::StartProgram(MAROVIN_PROGRAM_FOLDER, copy, clock, kDesktop);
  DriverDialogForm& launcher = *DriverDialog;
  flight_program::ChooseInLauncher(mission, flight);
  forms::script::PostUserAction([&launcher] { launcher.Command_Continue.UserClick(); });
  FrameTimer timer(state,
                   std::string(mission) + " " + flight +
                       (moment.flyBy       ? ", fly-by"
                        : moment.belowFeet ? ", below " + std::to_string(moment.belowFeet) + " ft"
                                           : ""));
  bool leaving = false;
  bench::RunWatched(clock, [&] {
    if (leaving) {
      if (!DriverDialog->Visible()) return true;
      launcher.Command_Quit.UserClick();
      return false;
    }
    if (!RunFlag) return true;
    const bool flying = ControlsActive && !IntroFlyby;
    const bool there = moment.flyBy
                           ? IntroFlyby
                           : flying && (moment.belowFeet == 0 || AltitudeFeet < moment.belowFeet);
    if (!there) {
      if (!moment.flyBy) flight_program::StartFromTheMenu();
      if (flying && moment.quick) CommandedVerticalRate = -kQuickDescent;
      return true;
    }
    if (!timer.Between()) {
      leaving = true;
      bench::LeaveFlight();
    }
    return true;
  });
  EngineBackendMaker = nullptr;
  d3d::SetDirect3DCreator(nullptr);
}

void BM_ProgramFlyBy(benchmark::State& state) {
  FlyAndTime(state, "Apollo 11", "Approach P64", kFlyBy);
}
void BM_ProgramApproachP64(benchmark::State& state) {
  FlyAndTime(state, "Apollo 11", "Approach P64", kPoweredFlight);
}
// The approach as its guidance flies it, over the middle tile and then the fine one; Apollo 15's
// with mountains along its horizon.
void BM_ProgramP64Descent(benchmark::State& state, const char* mission) {
  FlyAndTime(state, mission, "Approach P64", {.belowFeet = static_cast<int32_t>(state.range(0))});
}
// Each mission's short flight brought down quickly to the ground's neighbourhood.
void BM_ProgramNearTheGround(benchmark::State& state, const char* mission) {
  FlyAndTime(state, mission, "Short Flight P66", {.belowFeet = kNearTheGround, .quick = true});
}
// The Orbital loop draws its own scene: the Moon below, the command module docked.
void BM_ProgramOrbital(benchmark::State& state) {
  FlyAndTime(state, "Orbital", "Docked Start", kPoweredFlight);
}
// Whole frames of the loop, timed by the bench itself.
void TimedFrames(benchmark::internal::Benchmark* bench) {
  bench->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(kTimedFrames);
}
BENCHMARK(BM_ProgramFlyBy)->Apply(TimedFrames);
BENCHMARK(BM_ProgramApproachP64)->Apply(TimedFrames);
BENCHMARK_CAPTURE(BM_ProgramP64Descent, Apollo11, "Apollo 11")
    ->Arg(1500)
    ->Arg(1000)
    ->Arg(600)
    ->Arg(450)
    ->Arg(300)
    ->Apply(TimedFrames);
BENCHMARK_CAPTURE(BM_ProgramP64Descent, Apollo15, "Apollo 15")
    ->Arg(600)
    ->Arg(450)
    ->Arg(300)
    ->Apply(TimedFrames);
BENCHMARK_CAPTURE(BM_ProgramNearTheGround, Apollo11, "Apollo 11")->Apply(TimedFrames);
BENCHMARK_CAPTURE(BM_ProgramNearTheGround, Apollo15, "Apollo 15")->Apply(TimedFrames);
BENCHMARK(BM_ProgramOrbital)->Apply(TimedFrames);

}  // namespace
