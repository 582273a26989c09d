// Landings flown by hand, as a user flies them: by keys, at a slow and at a quick frame rate, at
// every site; and the keys of a slow machine, each press counted.
#include <chrono>
#include <memory>
#include <ostream>
#include <string>

#include "program/cockpit/cockpit_state.h"
#include "program/cockpit/screen_messages.h"
#include "program/input/input_state.h"
#include "program/missions/missions_state.h"
#include "program/missions/pilot_list_form.h"
#include "tests/journeys/journey.h"
#include "tests/journeys/landing.h"

namespace {

using journey::Landing;
using journey::PaceFrames;
using namespace std::chrono_literals;

struct Site {
  const char* mission;
  int fps;
};

void PrintTo(const Site& site, std::ostream* out) {
  *out << site.mission << " at " << site.fps << " fps";
}

class HandLanding : public Landing, public ::testing::WithParamInterface<Site> {};

// The hand landing touches down within the legs' limits, is scored, kept in score.dat and shown
// in the pilot list.
TEST_P(HandLanding, TouchesDownIsScoredAndListed) {
  const Site& site = GetParam();
  std::string scoreShown;
  Do("the frame rate", [&site] { PaceFrames(site.fps); });
  LandByKeys([] {}, site.mission);
  Do("the landing", [&] {
    EXPECT_TRUE(Landed);
    EXPECT_FALSE(Crashed);
    EXPECT_TRUE(ScoreShown);
    scoreShown = MessageText[1].Text;
  });
  LeaveFlight();
  WaitFor(
      "the launcher", [] { return DriverDialog->Visible() && !RunFlag; }, 10s);
  Click(DriverDialog->Command3);  // the pilot list
  Do("the pilot list", [&] {
    const std::string listed = PilotList->Label4(static_cast<int16_t>(ActivePilot)).Caption();
    EXPECT_EQ("Total Score = " + listed, scoreShown);
    PilotList->Hide();
  });
  Quit();
  Run();
  EXPECT_FALSE(Kept("score.dat").empty()) << "the pilot's records are kept";
}

const Site Sites[] = {
    {"Apollo 11", 8},  {"Apollo 11", 60}, {"Apollo 12", 8},  {"Apollo 12", 60}, {"Apollo 13", 8},
    {"Apollo 13", 60}, {"Apollo 14", 8},  {"Apollo 14", 60}, {"Apollo 15", 8},  {"Apollo 15", 60},
    {"Apollo 16", 8},  {"Apollo 16", 60}, {"Apollo 17", 8},  {"Apollo 17", 60},
};

INSTANTIATE_TEST_SUITE_P(EverySite, HandLanding, ::testing::ValuesIn(Sites));

// At five frames a second a press and release shorter than a frame still counts, and n presses
// of a one-shot command make n, however close together.
TEST_F(Landing, EveryKeyCountsAtFiveFramesASecond) {
  size_t clicks = 0;
  Do("the frame rate", [] { PaceFrames(5); });
  Choose("Apollo 11", "Short Flight P66");
  Continue();
  WatchTheFlyby();
  Start();
  Do("the clicks so far", [&] { clicks = journey::Plays("click.wav").size(); });
  for (int i = 0; i < 5; ++i) {
    Hold(engine::scan::kO, 50ms);
    Wait(100ms);
  }
  Wait(2s);
  Do("five clicks of the rate switch",
     [&] { EXPECT_EQ(journey::Plays("click.wav").size(), clicks + 5); });
  // The DSKY's keys typed as quick taps, Num Lock on.
  Do("Num Lock on", [] { Engine->Input().SetNumLock(true); });
  for (const int32_t key : {engine::scan::kV, engine::scan::kKeypad1, engine::scan::kKeypad6,
                            engine::scan::kN, engine::scan::kKeypad6, engine::scan::kKeypad8}) {
    Hold(key, 50ms);
    Wait(50ms);
  }
  Wait(1s);
  Do("verb 16 noun 68 keyed", [] { EXPECT_EQ(DSKYVerb + DSKYNoun, "1668"); });
  auto before = std::make_shared<double>();
  Do("the flight's time", [before] { *before = MissionTime; });
  Hold(engine::scan::kF1 + 5, 100ms);  // Start Flying, a tap
  WaitFor(
      "the flight's start again",
      [before] { return RunFlag && ControlsActive && MissionTime < *before; }, 10s);
  LeaveFlight();
  Quit();
  Run();
}

}  // namespace
