// Every flight starts afresh, however the one before it ended: lit by its own sun, with its own
// lamps, keys, view and hatch, flown rather than replayed, and without the last flight's menu.
#include <array>
#include <string>

#include "program/cockpit/cockpit_state.h"
#include "program/flight/flight_state.h"
#include "program/input/input_state.h"
#include "program/scene/engine_objects.h"
#include "program/scene/scene_state.h"
#include "tests/journeys/journey.h"

namespace {

using journey::Journey;
using namespace std::chrono_literals;

class Afresh : public Journey {
 protected:
  // The sun's light as the engine was last given it.
  static d3d::D3DVECTOR Sun() { return LightRecords[SunLight].Direction; }
};

// Apollo 11, the Orbital flight, Apollo 11 again: the surface is lit from the side it was lit from
// the first time, the side its terrain's shadows fall from.
TEST_F(Afresh, ASurfaceFlightAfterTheOrbitalIsLitByItsOwnSun) {
  d3d::D3DVECTOR first{}, orbital{}, again{};
  FlyFromTheLauncher("Apollo 11", "Short Flight P66");
  Do("the sun", [&] { first = Sun(); });
  LeaveFlight();
  FlyFromTheLauncher("Orbital", "Docked Start");
  Fly(1s);
  Do("the sun", [&] { orbital = Sun(); });
  LeaveFlight();
  FlyFromTheLauncher("Apollo 11", "Short Flight P66");
  Do("the sun", [&] { again = Sun(); });
  LeaveFlight();
  Quit();
  Run();
  EXPECT_NE(orbital.x, first.x) << "the Orbital flight's sun stands elsewhere";
  EXPECT_FLOAT_EQ(again.x, first.x);
  EXPECT_FLOAT_EQ(again.y, first.y);
  EXPECT_FLOAT_EQ(again.z, first.z);
}

// Apollo 11's descent raises the 1201 alarm at 3000 ft; left unanswered with VERB pressed, then a
// restart: the restarted flight starts with no alarm and no verb being keyed, so the first digit
// keyed is no verb. The next flight has none of the lamps the descent lit (P63 lights ALT and VEL).
TEST_F(Afresh, TheDSKYOfANewFlightHasNoneOfTheLastOnesLampsOrKeys) {
  std::string verb;
  FlyFromTheLauncher("Apollo 11", "Powered Descent P63");
  WaitFor(
      "the 1201", [] { return ProgramAlarmPending == 1201; }, 600s);
  Press(engine::scan::kV);  // VERB
  Do("the alarm", [] { EXPECT_TRUE(LampProg && LampAlt && LampVel && VerbEntryActive); });
  StartFlying();
  Do("the restarted flight", [&] {
    EXPECT_FALSE(LampProg);
    EXPECT_EQ(ProgramAlarmPending, 0);
    EXPECT_FALSE(VerbEntryActive);
    verb = DSKYVerb;
  });
  KeyDSKY("1");
  Do("the digit", [&] { EXPECT_EQ(DSKYVerb, verb) << "a digit keyed the new program's verb"; });
  Fly(2s);
  LeaveFlight();
  FlyFromTheLauncher("Apollo 12", "Short Flight P66");
  Do("the next flight",
     [] { EXPECT_FALSE(LampAlt || LampVel || LampProg) << "lamps of the last flight"; });
  LeaveFlight();
  Quit();
  Run();
}

// A replay left for the launcher: the flight chosen there next is flown from its own start, not
// replayed, from its fly-by on.
TEST_F(Afresh, AReplayLeftForTheLauncherIsNotReplayedByTheNextFlight) {
  FlyFromTheLauncher("Apollo 11", "Short Flight P66");
  Fly(3s);
  Press(engine::scan::kS, engine::scan::kLeftShift);  // Save Replay
  Press(engine::scan::kR, engine::scan::kLeftShift);  // Start Replay
  WaitFor(
      "the replay", [] { return RunFlag && ReplayPlayback && ReplayLoaded; }, 10s);
  Fly(1s);
  LeaveFlight();
  Choose("Apollo 11", "Approach P64");
  Continue();
  WaitFor(
      "the fly-by", [] { return RunFlag && IntroFlyby; }, 60s);
  Do("the fly-by", [] { EXPECT_FALSE(ReplayPlayback || ReplayLoaded); });
  Press(engine::scan::kSpace);  // Exit Intro Screen
  WatchTheFlyby();
  Start();
  Do("the flight", [] {
    EXPECT_FALSE(ReplayPlayback || ReplayLoaded);
    EXPECT_GT(AltitudeAboveGround, 1500.0f) << "the approach starts at 2000 ft";
  });
  LeaveFlight();
  Quit();
  Run();
}

// Exit and Quit in the in-flight menu: the next flight's fly-by is seen without the menu.
TEST_F(Afresh, AFlightQuitFromTheMenuLeavesNoMenuOverTheNextFlyby) {
  bool menuOverTheFlyby = false;
  Watch([&] {
    menuOverTheFlyby = menuOverTheFlyby || (RunFlag && IntroFlyby && SettingsOverlayShown);
  });
  FlyFromTheLauncher("Apollo 11", "Short Flight P66");
  Fly(1s);
  QuitFromTheMenu();
  Choose("Apollo 12", "Short Flight P66");
  Continue();
  WatchTheFlyby();
  Start();
  LeaveFlight();
  Quit();
  Run();
  EXPECT_FALSE(menuOverTheFlyby);
}

// A flight left in Spot View 1 with its head-up panel stepped on: the next flight from the launcher
// starts in the view its Startup Window chose, with the panel, as the first did.
TEST_F(Afresh, EveryFlightFromTheLauncherStartsInTheStartupView) {
  int first = -1, next = -1;
  int16_t firstHud = -1, nextHud = -1;
  FlyFromTheLauncher("Apollo 11", "Short Flight P66");
  Do("the view", [&] {
    first = CurrentViewIndex;
    firstHud = CurrentView.HudMode;
  });
  Press(engine::scan::kSpace);  // the next head-up panel
  Do("the panel", [&] { EXPECT_NE(CurrentView.HudMode, firstHud); });
  Press(engine::scan::k1 + 6);  // Spot View 1
  Do("the spot view", [] { EXPECT_EQ(CurrentViewIndex, SpotView1); });
  LeaveFlight();
  FlyFromTheLauncher("Apollo 11", "Short Flight P66");
  Do("the view", [&] {
    next = CurrentViewIndex;
    nextHud = CurrentView.HudMode;
  });
  LeaveFlight();
  Quit();
  Run();
  EXPECT_NE(first, SpotView1);
  EXPECT_EQ(next, first);
  EXPECT_EQ(nextHud, firstHud);
}

// An EVA, then Spot View 2, then a restart: the LM stands with its hatch shut.
TEST_F(Afresh, ARestartAfterAnEVAShutsTheHatch) {
  LandUnderTheGuidance();
  Press(engine::scan::k0);  // EVA View
  WaitFor(
      "the EVA view", [] { return EVAViewFlag && HatchOpenAMesh->IsEnabled(); }, 10s);
  Press(engine::scan::k1 + 7);  // Spot View 2
  StartFlying();
  Do("the hatch", [] {
    EXPECT_EQ(CurrentViewIndex, SpotView2);
    EXPECT_FALSE(HatchOpenFlag);
    EXPECT_FALSE(HatchOpenMesh->IsEnabled());
    EXPECT_FALSE(HatchOpenAMesh->IsEnabled());
    EXPECT_TRUE(HatchClosedOuterMesh->IsEnabled()) << "the hatch seen from outside";
  });
  LeaveFlight();
  Quit();
  Run();
}

// What the DSKY and the fuel counter show in the first frame of a fly-by.
struct FlybyNumbers {
  std::array<std::string, 3> registers;
  float fuelPercent = -1.0f;
};

// An approach flown in P64, then a flight from the launcher: its fly-by shows its own numbers
// under the menu, as the same flight's did first in the run, none of the approach's.
TEST_F(Afresh, TheNextFlybyShowsNoneOfTheLastFlightsNumbers) {
  FlybyNumbers first, again;
  const auto flyby = [this](FlybyNumbers& numbers) {
    Choose("Apollo 11", "Short Flight P66");
    Continue();
    WaitFor(
        "the fly-by", [] { return RunFlag && IntroFlyby; }, 60s);
    Do("the numbers", [&numbers] { numbers = {DSKYRegister, FuelPercent}; });
    Press(engine::scan::kSpace);  // Exit Intro Screen
    WatchTheFlyby();
    Start();
    LeaveFlight();
  };
  flyby(first);
  FlyFromTheLauncher("Apollo 11", "Approach P64");
  Fly(20s);
  LeaveFlight();
  flyby(again);
  Quit();
  Run();
  EXPECT_EQ(again.registers, first.registers);
  EXPECT_FLOAT_EQ(again.fuelPercent, first.fuelPercent);
  EXPECT_GT(first.fuelPercent, 0.0f) << "the counter shows the flight's own tank";
}

}  // namespace
