// A flight starts in the same program-wide state whatever flew before it: the state of every
// variable a second after Start, after each kind of ending of an earlier flight, is the state of
// the same flight flown first in a fresh process, but for what carries over by design. The user's
// settings and the pilot are the same in both runs, so they are compared like the rest.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "program/startup/lang_chooser.h"
#include "program/startup/startup_state.h"
#include "tests/journeys/journey.h"
#include "tests/journeys/state_snapshot.h"

namespace {

using journey::Journey;
using namespace std::chrono_literals;
using State = std::map<std::string, std::string>;

// What a flight finds of the flights before it, by design, and why.
const std::map<std::string, std::string> CarriedOver = {
    // The engine's objects are made as the scene is built and kept while a mission needs them,
    // each new one under a new id: the fonts are made again for every flight's window.
    {"FontIds", "fonts made again for each flight's window"},
    {"TextureIds", "textures loaded once and kept while a mission needs them"},
    {"FlightHeaderTexture", "a texture of the menu, loaded with the scene"},
    {"QuitHeaderTexture", "a texture of the menu, loaded with the scene"},
    {"ReplayHeaderTexture", "a texture of the menu, loaded with the scene"},
    {"OrbitalObjectsLoaded", "the command module and the orbital Moon are built once and kept"},
    {"ReplayName", "the replay chosen in the menu is played by Start Replay until another is"},
    {"HelpFilePath", "the program folder, wherever the process finds it"},
    // The user's joystick bindings, a setting kept in its own file, and the hat's last reading,
    // which every frame a joystick flies reads again.
    {"AxisAssignments", "the user's joystick bindings"},
    {"POVValue", "the joystick hat as last read"},
    // The name typed last in the menu's save page, offered again in this run of the program.
    {"EditText", "the name typed last for a replay"},
    {"EditCursor", "the name typed last for a replay"},
    // The launcher's own state, which no flight reads.
    {"JoystickTestStop",
     "closing the Setup dialog stops its joystick test; the next test clears it"},
};

constexpr char StateFileVariable[] = "MAROVIN_FIRST_FLIGHT_STATE";

std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) out += c == '\n' ? std::string("\\n") : std::string(1, c);
  return out;
}

class StateAfresh : public Journey {
 protected:
  // The reference flight from the launcher, the fly-by skipped, to a second after Start, where
  // the state is taken.
  void FlyTheReferenceFlight(State& state) {
    Choose("Apollo 11", "Short Flight P66");
    Continue();
    SkipTheFlyby();
    ClickMenu(StartItem, "Start");
    TakeTheState(state);
    LeaveFlight();
  }
  // The state a second into the flight by its own clock, in the first frame there: a frame's
  // moment, the same in every run.
  void TakeTheState(State& state) {
    WaitFor(
        "a second of the flight",
        [&state] {
          if (!RunFlag || !ControlsActive || MissionTime < 1000.0) return false;
          state = journey::StateNow();
          return true;
        },
        10s);
  }
  void Fly(const std::string& mission, const std::string& flight, journey::Seconds time) {
    FlyFromTheLauncher(mission, flight);
    Journey::Fly(time);
  }
  void QuitAndRun() {
    Quit();
    Run();
  }
};

// The state of the reference flight in a process of its own: this test binary run again for the
// one test that writes it.
State FirstFlightState() {
  static State state;
  if (!state.empty()) return state;
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("first_flight_state." + std::to_string(getpid()));
  const std::string command = std::string(StateFileVariable) + "='" + file.string() + "' '" +
                              std::filesystem::read_symlink("/proc/self/exe").string() +
                              "' --gtest_also_run_disabled_tests"
                              " --gtest_filter=StateAfresh.DISABLED_FirstFlight > /dev/null";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  std::ifstream in(file);
  std::string name, value;
  while (std::getline(in, name) && std::getline(in, value)) state[name] = value;
  std::filesystem::remove(file);
  return state;
}

// The differences from the first flight, but for what carries over by design.
std::string Differences(const State& later) {
  if (later.empty()) return "no state was taken\n";
  const State first = FirstFlightState();
  if (first.empty()) return "the first flight's state was not taken\n";
  std::ostringstream out;
  for (const auto& [name, value] : first) {
    if (CarriedOver.contains(name)) continue;
    const auto at = later.find(name);
    const std::string now = at == later.end() ? "(missing)" : at->second;
    if (Escaped(now) != value) out << name << ": " << value << " -> " << now << "\n";
  }
  return out.str();
}

TEST_F(StateAfresh, DISABLED_FirstFlight) {
  State state;
  FlyTheReferenceFlight(state);
  QuitAndRun();
  const char* file = std::getenv(StateFileVariable);
  ASSERT_NE(file, nullptr);
  std::ofstream out(file);
  for (const auto& [name, value] : state) out << name << "\n" << Escaped(value) << "\n";
}

void ExpectAfresh(const State& state) {
  const std::string differences = Differences(state);
  EXPECT_TRUE(differences.empty()) << "differences from the first flight of a process:\n"
                                   << differences;
}

TEST_F(StateAfresh, AfterTheSameFlight) {
  State state;
  Fly("Apollo 11", "Short Flight P66", 2s);
  LeaveFlight();
  FlyTheReferenceFlight(state);
  QuitAndRun();
  ExpectAfresh(state);
}

TEST_F(StateAfresh, AfterALanding) {
  State state;
  LandUnderTheGuidance();
  Journey::Fly(2s);
  LeaveFlight();
  FlyTheReferenceFlight(state);
  QuitAndRun();
  ExpectAfresh(state);
}

TEST_F(StateAfresh, AfterACrash) {
  State state;
  Fly("Apollo 11", "Short Flight P66", 1s);
  Press(engine::scan::kY);  // manual throttle
  HoldUntil(
      engine::scan::kLeftBracket, "the crash", [] { return Crashed; }, 120s);
  Wait(2s);
  LeaveFlight();
  FlyTheReferenceFlight(state);
  QuitAndRun();
  ExpectAfresh(state);
}

TEST_F(StateAfresh, AfterAnEVA) {
  State state;
  LandUnderTheGuidance();
  Press(engine::scan::k0);  // EVA View
  WaitFor(
      "the EVA view", [] { return EVAViewFlag; }, 10s);
  Hold(engine::scan::kW, 2s);
  Press(engine::scan::k1 + 7);  // Spot View 2
  LeaveFlight();
  FlyTheReferenceFlight(state);
  QuitAndRun();
  ExpectAfresh(state);
}

TEST_F(StateAfresh, AfterAReplayPlayedAndLeft) {
  State state;
  Fly("Apollo 11", "Approach P64", 3s);
  Press(engine::scan::kS, engine::scan::kLeftShift);  // Save Replay
  Press(engine::scan::kR, engine::scan::kLeftShift);  // Start Replay
  WaitFor(
      "the replay", [] { return RunFlag && ReplayPlayback; }, 10s);
  Journey::Fly(2s);
  LeaveFlight();
  FlyTheReferenceFlight(state);
  QuitAndRun();
  ExpectAfresh(state);
}

TEST_F(StateAfresh, AfterTheOrbital) {
  State state;
  Fly("Orbital", "Docked Start", 3s);
  LeaveFlight();
  FlyTheReferenceFlight(state);
  QuitAndRun();
  ExpectAfresh(state);
}

TEST_F(StateAfresh, AfterARace) {
  State state;
  Fly("LM Race", "Race Course", 3s);
  LeaveFlight();
  FlyTheReferenceFlight(state);
  QuitAndRun();
  ExpectAfresh(state);
}

TEST_F(StateAfresh, AfterAnAscent) {
  State state;
  Fly("Apollo 11", "Ascent", 3s);
  LeaveFlight();
  FlyTheReferenceFlight(state);
  QuitAndRun();
  ExpectAfresh(state);
}

TEST_F(StateAfresh, AfterQuitFromTheMenu) {
  State state;
  Fly("Apollo 11", "Short Flight P66", 1s);
  QuitFromTheMenu();
  FlyTheReferenceFlight(state);
  QuitAndRun();
  ExpectAfresh(state);
}

// Start Flying (F6) begins the flight again: its first frame is the first frame after Start.
TEST_F(StateAfresh, AfterF6Restarts) {
  State state;
  auto pressedAt = std::make_shared<double>();
  Fly("Apollo 11", "Short Flight P66", 2s);
  Hold(engine::scan::kRight, 1s);
  Do("press Start Flying", [pressedAt] {
    *pressedAt = MissionTime;
    Engine->Input().KeyEvent(engine::scan::kF1 + 5, true);
  });
  WaitFor(
      "the flight's start again", [pressedAt] { return RunFlag && MissionTime < *pressedAt; }, 10s);
  Do("release Start Flying", [] { Engine->Input().KeyEvent(engine::scan::kF1 + 5, false); });
  TakeTheState(state);
  LeaveFlight();
  QuitAndRun();
  ExpectAfresh(state);
}

// The launcher's Language button, the language in use chosen again: the dialogs are made anew.
TEST_F(StateAfresh, AfterALanguageChange) {
  State state;
  Fly("Apollo 11", "Short Flight P66", 2s);
  LeaveFlight();
  Do("click Language", [] { ClickLater(DriverDialog->Command8); });
  WaitFor(
      "the language chooser", [] { return frmChooseLang->Visible(); }, 10s);
  Do("English", [] { frmChooseLang->lstLanguages.SetListIndex(0); });
  Do("OK", [] { ClickLater(frmChooseLang->cmdOK); });
  WaitFor(
      "the change", [] { return LanguageChanging; }, 10s);
  WaitFor(
      "the launcher again", [] { return !LanguageChanging && DriverDialog->Visible(); }, 10s);
  FlyTheReferenceFlight(state);
  QuitAndRun();
  ExpectAfresh(state);
}

}  // namespace
