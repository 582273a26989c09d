// Sessions of more than one flight, the end of the fly-by, landings, crashes and replays, flown
// from the launcher.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "library/core/vortanautil.h"
#include "platform/d3d/headless.h"
#include "platform/engine/joystick.h"
#include "platform/engine_draw/library_backend.h"
#include "program/cockpit/cockpit_state.h"
#include "program/cockpit/dsky_display.h"
#include "program/flight/flight_maths.h"
#include "program/input/joystick_assign.h"
#include "program/missions/missions_state.h"
#include "program/scene/engine_objects.h"
#include "tests/journeys/journey.h"
#include "tests/journeys/landing.h"
#include "tests/journeys/session_holdings.h"

namespace {

using journey::Journey;
using journey::Landing;
using journey::Look;
using namespace std::chrono_literals;

class Session : public Journey {
 protected:
  // From the launcher to 20 s into the flight, the look taken there, and back to the launcher.
  void FlyFromTheLauncher(const char* mission, const char* flight, Look& look) {
    Choose(mission, flight);
    Continue();
    WatchTheFlyby();
    Start();
    LookAt(20s, look);
    LeaveFlight();
  }
};

// The fly-by ends in the menu with the flight held, whether it ends by itself or by the key that
// skips it: nothing flies and nothing burns until Start.
class FlybyEnd : public Journey, public ::testing::WithParamInterface<bool> {};

TEST_P(FlybyEnd, InTheMenuWithTheFlightHeld) {
  const bool skipped = GetParam();
  float altitude = 0.0f;
  Choose("Apollo 11", "Short Flight P66");
  Continue();
  if (skipped) {
    WaitFor(
        "the fly-by", [] { return RunFlag && IntroFlyby; }, 60s);
    Press(engine::scan::kSpace);  // Exit Intro Screen
  }
  WatchTheFlyby();
  Do("the menu", [] { EXPECT_FALSE(ControlsActive) << "the controls wait for Start"; });
  Press(engine::scan::kEscape);  // closes the menu
  Do("the altitude", [&] { altitude = AltitudeAboveGround; });
  Wait(10s);
  Do("the flight", [&] {
    EXPECT_FALSE(SettingsOverlayShown);
    EXPECT_FLOAT_EQ(AltitudeAboveGround, altitude) << "the LM is held";
    EXPECT_TRUE(journey::Plays(journey::EngineNoiseFile).empty());
  });
  StartFlying();
  Fly(5s);
  Do("the flight", [&] {
    EXPECT_LT(AltitudeAboveGround, altitude) << "Start Flying lets it fly";
    EXPECT_FALSE(journey::Plays(journey::EngineNoiseFile).empty());
  });
  LeaveFlight();
  Quit();
  Run();
}

INSTANTIATE_TEST_SUITE_P(Journey, FlybyEnd, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& skipped) {
                           return skipped.param ? "Skipped" : "ByItself";
                         });

// Two looks of one flight are alike: the same DSKY display, lamps and view, the same kinds of
// sound heard, the LM within a few feet and pounds. A jet firing under way when a flight ends is
// taken up by the next flight's first firing, so two flights of a scenario differ a little.
void ExpectAlike(const Look& later, const Look& first) {
  EXPECT_EQ(later.dsky.substr(0, 8), first.dsky.substr(0, 8)) << "program, verb and noun";
  EXPECT_EQ(later.lamps, first.lamps);
  EXPECT_EQ(later.view, first.view);
  for (size_t axis = 0; axis < 3; ++axis)
    EXPECT_LE(std::labs(later.feet[axis] - first.feet[axis]), 3) << "axis " << axis;
  EXPECT_LE(std::labs(later.fuel - first.fuel), 3);
  const auto kinds = [](std::vector<std::string> heard) {
    std::sort(heard.begin(), heard.end());
    heard.erase(std::unique(heard.begin(), heard.end()), heard.end());
    return heard;
  };
  EXPECT_EQ(kinds(later.heard), kinds(first.heard));
}

// Surface, Orbital, surface, Orbital in one run, with a restart: each later flight is what the
// same flight was the first time, in what the user sees and hears and in what the scene holds.
TEST_F(Session, LaterFlightsAreTheirFirstFlightAgain) {
  Look surface, orbital, surfaceAgain, restarted, orbitalAgain;
  FlyFromTheLauncher("Apollo 11", "Short Flight P66", surface);
  FlyFromTheLauncher("Orbital", "Docked Start", orbital);
  Choose("Apollo 11", "Short Flight P66");
  Continue();
  WatchTheFlyby();
  Start();
  LookAt(20s, surfaceAgain);
  StartFlying();
  LookAt(20s, restarted);
  LeaveFlight();
  FlyFromTheLauncher("Orbital", "Docked Start", orbitalAgain);
  Quit();
  Run();
  EXPECT_FALSE(surface.heard.empty());
  ExpectAlike(surfaceAgain, surface);
  ExpectAlike(restarted, surface);
  ExpectAlike(orbitalAgain, orbital);
  // The command module and the orbital Moon stay built once made; every other object of a
  // mission goes with it and comes back with it.
  EXPECT_GT(surfaceAgain.meshes, surface.meshes);
  for (const auto& [later, first] :
       {std::pair{&restarted, &surfaceAgain}, {&orbitalAgain, &orbital}}) {
    EXPECT_EQ(later->meshes, first->meshes);
    EXPECT_EQ(later->textures, first->textures);
  }
}

// Orbital, a surface mission, Orbital again: the Moon slice shows the background picture loaded
// for this flight, and the orbital Moon keeps the whole-Moon picture.
TEST_F(Session, TheOrbitalMoonsKeepTheirPicturesAfterASurfaceMission) {
  Look look;
  std::optional<int32_t> slice, orbital, background, wholeMoon;
  FlyFromTheLauncher("Orbital", "Docked Start", look);
  FlyFromTheLauncher("Apollo 11", "Short Flight P66", look);
  Choose("Orbital", "Docked Start");
  Continue();
  WatchTheFlyby();
  Do("the Moon's pictures", [&] {
    slice = HalfMoonMesh->Groups().at(0).texture;
    orbital = OrbitalMoonMesh->Groups().at(0).texture;
    background = Globals->GetTextureId("halfmoonbackground");
    wholeMoon = Globals->GetTextureId("texallmoon");
  });
  Start();
  LeaveFlight();
  Quit();
  Run();
  ASSERT_TRUE(slice && background);
  EXPECT_NE(*background, 0);
  EXPECT_EQ(*slice, *background);
  EXPECT_EQ(*orbital, *wholeMoon);
}

// A session drawn through the library, on the headless device.
class DrawnSession : public Journey {
 protected:
  void SetUp() override {
    EngineBackendMaker = [] {
      return engine::MakeLibraryBackend(
          {[] { return d3d::CreateHeadlessDirect3D(); }, [] { return std::string(); }});
    };
    Journey::SetUp();
    // The headless device would keep a record of every draw of every flight.
    d3d::IDirect3DDevice8* device = nullptr;
    Internal_GetDevice(&device);
    ASSERT_NE(d3d::Headless(device), nullptr);
    d3d::Headless(device)->SetRecording(false);
  }
  // From the launcher past the fly-by to a second of flight, and back to the launcher, where what
  // the session holds is taken.
  void FlyAndKeepHoldings(const char* mission, const char* flight,
                          std::vector<journey::Holdings>& held) {
    StartPastTheFlyby(mission, flight);
    Fly(1s);
    LeaveFlight();
    Do("the holdings", [&held] { held.push_back(journey::HoldingsNow()); });
  }
};

// Flights of every mission kind, the Orbital first: the command module and the orbital Moon are
// built once, and every other object of a flight, in the engine, the library and the device, goes
// when a later flight needs it no more. The same flight leaves the same holdings behind.
TEST_F(DrawnSession, AFlightLeavesWhatItLeftTheFirstTime) {
  std::vector<journey::Holdings> held;
  // The least texture quality: the landscapes' pictures load in a sixteenth of the time.
  Do("texture quality low", [] { DriverDialog->HScroll1.UserScroll(0, false); });
  FlyAndKeepHoldings("Orbital", "Docked Start", held);
  FlyAndKeepHoldings("Apollo 11", "Approach P64", held);
  FlyAndKeepHoldings("Apollo 12", "Approach P64", held);
  FlyAndKeepHoldings("LM Race", "Race Course", held);
  FlyAndKeepHoldings("Orbital", "Rendezvous P20", held);
  FlyAndKeepHoldings("Apollo 11", "Approach P64", held);
  Quit();
  Run();
  ASSERT_EQ(held.size(), 6u);
  EXPECT_GT(held[1].objects.deviceObjects, 0u);
  EXPECT_EQ(held[5].objects, held[1].objects);
}

// A joystick button bound to Escape and tried in the Setup dialog's test is no command of the
// next flight: the fly-by opens without the exit box.
TEST_F(Journey, AButtonTriedInTheJoystickTestDoesNotFireInTheNextFlight) {
  bool exitBoxInTheFlyby = false;
  Watch(
      [&] { exitBoxInTheFlyby = exitBoxInTheFlyby || (RunFlag && IntroFlyby && ExitDialogShown); });
  size_t stick = 0;
  engine::ScriptedJoysticks* sticks = nullptr;
  Do("plug a joystick in", [&] {
    auto scripted = std::make_unique<engine::ScriptedJoysticks>();
    sticks = scripted.get();
    stick = sticks->Plug("Test Stick", {4, 4, 0});
    Engine->UseJoysticks(std::move(scripted));
  });
  Click(DriverDialog->Option_Joystick);
  Click(DriverDialog->Command1);  // Setup
  WaitFor(
      "the joystick dialog", [] { return JoystickAssign.Loaded() && JoystickAssign->Visible(); },
      10s);
  WaitFor(
      "the stick in the test", [] { return JoystickCount > 0; }, 10s);
  Do("bind button 1 to Escape", [] {
    JoystickAssign->Option2(0).UserClick();
    forms::ListBox& list = JoystickAssign->List2;
    for (int16_t item = 0; item < list.ListCount(); ++item)
      if (list.List(item) == "Escape") list.UserChoose(item);
    EXPECT_EQ(ControlAssignments[ActionEscape].Button, 0);
  });
  Do("press the button", [&] { sticks->SetButton(stick, 0, true); });
  Wait(300ms);
  Do("release the button", [&] { sticks->SetButton(stick, 0, false); });
  Wait(300ms);
  Do("Escape in the dialog", [] { JoystickAssign->UserEscape(); });
  WaitFor(
      "the launcher",
      [] { return !JoystickAssign->Visible() && DriverDialog->Command_Continue.Enabled(); }, 10s);
  Choose("Apollo 11", "Short Flight P66");
  Continue();
  WatchTheFlyby();
  Start();
  LeaveFlight();
  Quit();
  Run();
  EXPECT_FALSE(exitBoxInTheFlyby);
}

// The loudest the engine noise is in the first half second of a play: the thrust it follows.
int32_t LoudestAtTheStart(const sound::PlayRecord& play) {
  int32_t loudest = play.attenuation;
  for (const auto& [when, attenuation] : play.volumes)
    if (when < play.start + 500ms) loudest = std::max(loudest, attenuation);
  return loudest;
}

// A restart in the middle of a flight begins a flight: no lamp the last one lit, no DSKY key it
// left pending, none of its thrust.
TEST_F(Journey, ARestartLeavesTheLastFlightBehind) {
  Choose("Apollo 11", "Short Flight P66");
  Continue();
  WatchTheFlyby();
  Start();
  Press(engine::scan::kEnd);  // PGNS attitude hold
  HoldUntil(
      engine::scan::kRight, "a roll into gimbal lock", [] { return LampNoAtt; }, 30s);
  Press(engine::scan::kL);  // KEY REL with nothing keyed
  StartFlying();
  Do("the restarted flight", [] {
    EXPECT_FALSE(LampNoAtt) << "the NO ATT lamp of the last flight";
    EXPECT_FALSE(KeyReleaseRequest) << "the last flight's KEY REL";
  });
  Fly(15s);
  Do("the engine", [] { EXPECT_GT(ThrustAverage, 0.2f); });
  StartFlying();
  Fly(1s);
  LeaveFlight();
  Quit();
  Run();
  // One play of the noise a flight: the first, the restart from gimbal lock, the restart at
  // thrust. The last is heard starting as the first did, not at the thrust it was restarted at.
  const auto noise = journey::Plays(journey::EngineNoiseFile);
  ASSERT_EQ(noise.size(), 3u);
  EXPECT_EQ(LoudestAtTheStart(noise[2]), LoudestAtTheStart(noise[0])) << "the thrust starts afresh";
}

// The landing, the pilot's records and the last flight kept for replay.
TEST_F(Landing, ALandingFlownByKeysIsScored) {
  LandByKeys();
  Do("the landing", [] {
    EXPECT_TRUE(Landed);
    EXPECT_FALSE(Crashed);
    EXPECT_TRUE(ContactLightOn);
    EXPECT_TRUE(ContactLightFlags[1]) << "the panel's CONTACT lamp";
    EXPECT_TRUE(MessageText[1].Text.starts_with("Total Score = ")) << MessageText[1].Text;
    // The keys fly the LM down by the landing target: its miss is the accuracy scored.
    EXPECT_LT(TouchdownDistance, 100);
    EXPECT_GT(CurrentScore.TargetPoints, 0);
    // A leg the ground pushed up slid in along its strut, into the stage's side: slid outward,
    // its top stood out in front of the LM as a dark column.
    for (size_t pad = 0; pad < DescentLegMeshes.size(); ++pad) {
      const d3dx::D3DXVECTOR3 leg = DescentLegMeshes[pad]->GetPosition();
      const Vector3& at = FootpadReferencePoints[pad + 1];
      if (leg.y > 0.0f) {
        EXPECT_LT(leg.x * at.x + leg.z * at.z, 0.0f) << "leg " << pad;
      }
    }
  });
  StartFlying();
  Do("the next flight", [] { EXPECT_FALSE(ContactLightFlags[1]) << "the panel's CONTACT lamp"; });
  LeaveFlight();
  Quit();
  Run();
  EXPECT_FALSE(Kept("score.dat").empty()) << "the pilot's records are kept";
  EXPECT_FALSE(Kept(LastFlight).empty());
}

// The LM's place at each frame of a flight, and how closely a replay of it follows.
class FlownPath {
 public:
  void Record() { flown_.emplace_back(MissionTime, LMPosition); }
  // At each frame of a playback: the distance from the flight at the same time, at its worst.
  void Follow() {
    if (!ReplayPlayback) return;
    played_ = MissionTime;
    const auto after = std::find_if(flown_.begin(), flown_.end(),
                                    [](const auto& at) { return at.first >= MissionTime; });
    if (after == flown_.end() || after == flown_.begin()) return;
    const auto before = std::prev(after);
    const double f = (MissionTime - before->first) / (after->first - before->first);
    const auto lerp = [f](double a, double b) { return a + (b - a) * f; };
    const double dx = LMPosition.x - lerp(before->second.x, after->second.x);
    const double dy = LMPosition.y - lerp(before->second.y, after->second.y);
    const double dz = LMPosition.z - lerp(before->second.z, after->second.z);
    worst_ = std::max(worst_, std::sqrt(dx * dx + dy * dy + dz * dz) * WorldScale);
  }
  // The playback went to the flight's end and the LM kept within a foot of it.
  void ExpectFollowed() const {
    ASSERT_FALSE(flown_.empty());
    EXPECT_GT(played_, flown_.back().first - 1000.0) << "the replay plays to the flight's end";
    EXPECT_LT(worst_, 1.0) << "the LM follows the flight";
  }

 private:
  std::vector<std::pair<double, Vector3d>> flown_;  // mission time ms, place
  double worst_ = 0.0;   // ft between the replay and the flight at one time
  double played_ = 0.0;  // ms of mission time under the replay's banner
};

class Replay : public Landing {
 protected:
  FlownPath path_;
  std::string records_, lastFlight_;
  PilotRecord flown_, replayed_;  // the scores of the landing and of its replay
  void LandAndRecord() {
    LandByKeys([this] { path_.Record(); });
  }
  void KeepWhatIsKept() {
    Do("what is kept", [this] {
      records_ = Kept("score.dat");
      lastFlight_ = Kept(LastFlight);
      flown_ = CurrentScore;
    });
  }
  // The replay plays to its end and its landing is scored.
  void WatchTheReplay() {
    WaitFor(
        "the replay", [] { return RunFlag && ReplayPlayback; }, 10s);
    WaitFor(
        "the replay's score",
        [this] {
          path_.Follow();
          return ScoreShown;
        },
        200s);
    Do("the replayed landing", [this] {
      EXPECT_TRUE(Landed);
      EXPECT_FALSE(Crashed);
      EXPECT_TRUE(MessageText[1].Text.starts_with("Total Score = ")) << MessageText[1].Text;
      replayed_ = CurrentScore;
    });
  }
  // After Run: the replay followed the flight, was scored from what the flight recorded as the
  // flight was (the manual bonuses aside: the switches are not replayed), and into itself alone.
  void ExpectAReplayOfTheFlight() const {
    path_.ExpectFollowed();
    for (const auto points : {&PilotRecord::PathPoints, &PilotRecord::SmoothPoints,
                              &PilotRecord::SpeedPoints, &PilotRecord::TargetPoints,
                              &PilotRecord::SitePoints, &PilotRecord::LevelPoints})
      EXPECT_EQ(replayed_.*points, flown_.*points);
    // Files compared whole, without printing their bytes.
    EXPECT_TRUE(Kept(LastFlight) == lastFlight_) << "the last flight";
    EXPECT_TRUE(Kept("score.dat") == records_) << "the replay is not the pilot's landing";
  }
};

// Fly, save the flight under a name, replay it from the menu: the LM follows the flight to its
// end, lands again and is scored into the replay alone: the pilot's records, the last flight and
// the saved replay stay as they were.
TEST_F(Replay, AFlightIsReplayedFromTheMenuAndItsLandingScoredIntoTheReplayOnly) {
  const std::string saved = "Missions/Apollo 11/Replay/flown.rpy";
  std::string replay;
  LandAndRecord();
  Press(engine::scan::kLeftAlt);  // the menu
  ClickMenu(SaveReplayItem, "Save");
  ClickMenu(NameEntryItem, "the name");
  // The entry keeps the name typed last in this run of the program.
  PressUntil(
      engine::scan::kBackspace, "an empty name", [] { return NameEntryItem.Caption.empty(); }, 30s);
  Type("flown");
  ClickMenu(SaveOkItem, "OK");
  KeepWhatIsKept();
  Do("the saved replay", [&] { replay = Kept(saved); });
  ClickMenu(LoadItem, "Load");
  ClickMenu(
      [] {
        for (const MenuItem& row : ReplayListItems)
          if (row.Caption == "flown") return &row;
        return static_cast<const MenuItem*>(nullptr);
      },
      "the replay flown");
  ClickMenu(LoadOkItem, "OK");
  ClickMenu(ReplayItem, "Replay's Start");
  WatchTheReplay();
  LeaveFlight();
  Quit();
  Run();
  ExpectAReplayOfTheFlight();
  EXPECT_FALSE(replay.empty());
  EXPECT_TRUE(Kept(saved) == replay) << "the saved replay";
}

// Start Replay (Shift+R) right after a landing, no replay chosen in the menu: the landing just
// flown, which the program saved as the last flight, is played back. (It restarted the flight
// live, under a "Replay Started" message.)
TEST_F(Replay, StartReplayAfterALandingPlaysTheLastFlight) {
  LandAndRecord();
  KeepWhatIsKept();
  Press(engine::scan::kR, engine::scan::kLeftShift);
  WatchTheReplay();
  LeaveFlight();
  Quit();
  Run();
  ExpectAReplayOfTheFlight();
}

// The powered descent as its help tells the pilot to fly it: the computer brakes in P63 with its
// display at "a00000"; the 1201 alarm near 3000 ft is answered by RSET, and P63 carries on; keyed,
// P64 flies the approach, P66 takes over at the low gate and the LM lands under the automatic
// guidance, which is not scored, and the screen says why.
TEST_F(Journey, APoweredDescentAnswersItsAlarmCallsForP64AndLandsUnderTheGuidance) {
  float lowestPitch = 0.0f;  // the braking attitude, back to upright by the low gate
  Choose("Apollo 11", "Powered Descent P63");
  Continue();
  WatchTheFlyby();
  Start();
  Fly(3s);
  Do("the braking display", [] {
    EXPECT_EQ(DSKYProgram, "63");
    EXPECT_EQ(DSKYVerb + DSKYNoun, "0669");
    EXPECT_EQ(DSKYRegister, (std::array<std::string, 3>{"a00000", "a00000", "a00000"}));
    EXPECT_TRUE(LampAlt && LampVel);
  });
  WaitFor(
      "the 1201 alarm", [] { return LampProg && DSKYRegister[0] == "ab1201"; }, 400s);
  Do("the alarm", [] {
    EXPECT_EQ(DSKYVerb + DSKYNoun, "0509");
    EXPECT_EQ(DSKYProgram, "63");
  });
  KeyDSKY("R");
  WaitFor(
      "P63 again", [] { return !LampProg && DSKYVerb + DSKYNoun == "0669"; }, 10s);
  KeyDSKY("V37E64E");
  WaitFor(
      "P64", [] { return DSKYProgram == "64" && CurrentProgram == P64; }, 10s);
  WaitFor(
      "the low gate's P66", [&] {
        lowestPitch = std::min(lowestPitch, PitchAxis.Angle);
        return CurrentProgram == P66;
      },
      300s);
  WaitFor(
      "the touchdown", [] { return Landed || Crashed; }, 300s);
  Do("the landing", [] {
    EXPECT_TRUE(Landed);
    EXPECT_FALSE(Crashed);
    EXPECT_TRUE(ContactLightOn);
  });
  Press(engine::scan::kK);  // engine stop
  Do("no score", [] {
    EXPECT_FALSE(ScoreShown);
    EXPECT_EQ(MessageText[1].Text, "Not scored: the computer was flying below 250 ft");
  });
  LeaveFlight();
  Quit();
  Run();
  EXPECT_LT(lowestPitch, -0.3f) << "the approach pitched back to brake";
}

// A crash: the throttle let go at a few hundred feet. The crash is heard, nothing is scored.
TEST_F(Journey, ACrashIsHeardAndNotScored) {
  Choose("Apollo 11", "Short Flight P66");
  Continue();
  WatchTheFlyby();
  Start();
  Press(engine::scan::kY);
  HoldUntil(
      engine::scan::kLeftBracket, "the crash", [] { return Crashed; }, 120s);
  Wait(2s);
  Do("the crash", [] {
    EXPECT_TRUE(EngineOff);
    EXPECT_FALSE(ScoreShown);
    EXPECT_FALSE(journey::Plays("boom.wav").empty()) << "the crash is heard";
  });
  LeaveFlight();
  Quit();
  Run();
  EXPECT_TRUE(folder_.ReadFile("score.dat").empty()) << "no record of a crash";
}

// The cabin is lit in the virtual cockpit: its light a touch warmer than white.
TEST_F(Journey, TheCabinIsLitInTheVirtualCockpit) {
  Choose("Apollo 11", "Short Flight P66");
  Continue();
  WatchTheFlyby();
  Start();
  Press(engine::scan::k1);  // Virtual Cockpit 1
  Do("the cabin", [] {
    EXPECT_TRUE(InteriorViewFlag);
    const d3d::D3DCOLORVALUE light = LightEngine->GetLight(LightIds[NearPointLight]).record.Diffuse;
    EXPECT_FLOAT_EQ(light.r, 0.93f);
    EXPECT_FLOAT_EQ(light.g, 1.0f);
    EXPECT_FLOAT_EQ(light.b, 0.96f);
  });
  LeaveFlight();
  Quit();
  Run();
}

// Each view key shows its view's name, in the shipped texts.
TEST_F(Journey, EveryViewKeyShowsItsViewsName) {
  const struct {
    int32_t key;
    const char* name;
  } views[] = {
      {engine::scan::k1, "Virtual Cockpit 1"},     {engine::scan::k1 + 1, "Virtual Cockpit 2"},
      {engine::scan::k1 + 2, "Virtual Cockpit 3"}, {engine::scan::k1 + 3, "Cockpit View 1"},
      {engine::scan::k1 + 4, "Cockpit View 2"},    {engine::scan::k1 + 5, "Cockpit View 3"},
      {engine::scan::k1 + 6, "Spot View 1"},       {engine::scan::k1 + 7, "Spot View 2"},
      {engine::scan::k1 + 8, "Ground View"}};
  std::vector<std::string> shown;
  Choose("Apollo 11", "Short Flight P66");
  Continue();
  WatchTheFlyby();
  Start();
  for (const auto& view : views) {
    Press(view.key);
    Do("the view's name", [&] { shown.push_back(MessageText[0].Text); });
  }
  LeaveFlight();
  Quit();
  Run();
  std::vector<std::string> names;
  for (const auto& view : views) names.emplace_back(view.name);
  EXPECT_EQ(shown, names);
}

// An ascent stage that falls back to the ground crashes; its scorch fades in from black to nine
// tenths, a hundredth a frame.
TEST_F(Journey, AnAscentStageThatFallsBackCrashesAndItsScorchFades) {
  std::vector<float> scorch;  // frame by frame from the strike
  Watch([&] {
    if (RunFlag && Crashed && !Busy)
      scorch.push_back(Engine->Materials().Get(MaterialIds.CraterMat)->diffuse.r);
  });
  Choose("Apollo 11", "Ascent");
  Continue();
  WatchTheFlyby();
  Start();
  Press(engine::scan::kA, engine::scan::kLeftControl);  // abort ascent: the engine starts
  WaitFor(
      "a climb", [] { return AltitudeAboveGround > 50.0f; }, 30s);
  HoldUntil(
      engine::scan::kK, "the engine stop", [] { return EngineOff; }, 5s);
  WaitFor(
      "the strike", [] { return Crashed; }, 60s);
  Wait(3s);
  LeaveFlight();
  Quit();
  Run();
  ASSERT_GT(scorch.size(), 100u);
  EXPECT_LT(scorch.front(), 0.05f);
  EXPECT_TRUE(std::is_sorted(scorch.begin(), scorch.end()));
  EXPECT_FLOAT_EQ(scorch.back(), 0.9f);
}

// A race after a flight rolled into gimbal lock with the keys, the throttle keys pushed up: the
// race starts upright with its throttle closed and flies as the first race of the run did. The
// keys' stick and throttle lever are the flight's, not the last flight's.
TEST_F(Journey, ARaceAfterARollIntoGimbalLockFliesAsTheFirstRace) {
  struct Flown {
    std::array<float, 3> angles{};
    std::array<float, 3> rates{};
    float throttle = 0.0f;
    bool crashed = false;
  };
  Flown first, later;
  const auto race = [&](Flown& flown) {
    Choose("LM Race", "Race Course");
    Continue();
    WatchTheFlyby();
    Start();
    Press(engine::scan::kEnd);  // PGNS attitude hold: the keys fly the LM
    Press(engine::scan::kY);    // manual throttle: the throttle keys' lever sets the thrust
    Hold(engine::scan::kRightBracket, 1s);
    Fly(10s);
    Do("the race", [&] {
      flown = {{RollAxis.Angle, PitchAxis.Angle, YawAxis.Angle},
               {RollAxis.Rate, PitchAxis.Rate, YawAxis.Rate},
               ThrottleCommand,
               Crashed};
    });
    LeaveFlight();
  };
  race(first);
  Choose("Apollo 11", "Short Flight P66");
  Continue();
  WatchTheFlyby();
  Start();
  Press(engine::scan::kEnd);
  HoldUntil(
      engine::scan::kRight, "a roll into gimbal lock", [] { return GimbalLocked; }, 30s);
  Hold(engine::scan::kRightBracket, 3s);
  LeaveFlight();
  race(later);
  Quit();
  Run();
  EXPECT_FALSE(first.crashed);
  EXPECT_FALSE(later.crashed) << "the race rolled over";
  for (size_t axis = 0; axis < 3; ++axis) {
    EXPECT_NEAR(later.angles[axis], first.angles[axis], 0.01f) << "axis " << axis;
    EXPECT_NEAR(later.rates[axis], first.rates[axis], 0.001f) << "axis " << axis;
  }
  EXPECT_FLOAT_EQ(later.throttle, first.throttle);
}

// The engine stopped after an automatic landing: the views look on from where they did, in the
// cabin and outside; the walker's eye takes the camera only in the view from the hatch.
TEST_F(Journey, TheEngineStopAfterALandingLeavesTheViewsWhereTheyWere) {
  std::array<d3dx::D3DXVECTOR3, 2> cabin, outside;  // the camera before and after the stop
  const auto camera = [] { return Engine->MainCamera().GetPosition(); };
  LandUnderTheGuidance();
  Wait(2s);
  Do("the cabin view", [&] { cabin[0] = camera(); });
  Hold(engine::scan::kK, 1200ms);  // engine stop
  Wait(2s);
  Do("the cabin view after the stop", [&] {
    EXPECT_TRUE(EngineOff);
    cabin[1] = camera();
  });
  Press(engine::scan::k1 + 6);  // 7: Spot View 1
  Wait(2s);
  Do("the spot view", [&] { outside[0] = camera(); });
  Wait(2s);
  Do("the spot view a while on", [&] { outside[1] = camera(); });
  LeaveFlight();
  Quit();
  Run();
  for (const auto& [name, view] : {std::pair{"cabin", &cabin}, {"outside", &outside}}) {
    const auto& [before, after] = *view;
    EXPECT_NEAR(after.x, before.x, 0.01f) << name;
    EXPECT_NEAR(after.y, before.y, 0.01f) << name;
    EXPECT_NEAR(after.z, before.z, 0.01f) << name;
  }
  // The spot view looks on from its orbit round the LM, not from the ground beside it.
  const d3dx::D3DXVECTOR3 at = outside[1];
  EXPECT_NEAR(std::sqrt(at.x * at.x + at.y * at.y + at.z * at.z), CameraOrbitDistance, 5.0f);
}

}  // namespace
