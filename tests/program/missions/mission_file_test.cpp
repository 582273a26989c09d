/*
 * Tests the scenario (.sit) reader through three entry points. ScenarioProblem checks a file and
 * returns either nothing or a three-line message: the resolved path, the faulty "[Section]
 * key=value" line and the reason. LoadMissionFile fills the global flight state from the file
 * chosen by MissionName and FlightFile, or from defaults. LoadMissionDescription fills
 * MissionDescription for CurrentLanguage. Each test writes a file with WriteScenario, points at
 * shipped data, or moves the app path, and only then calls the reader, because the reader finds
 * its file through these globals rather than through an argument.
 */
#include "program/missions/mission_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/win/app_path.h"
#include "platform/win/profile.h"

#include "program/cockpit/cockpit_state.h"
#include "program/missions/missions_state.h"
#include "program/scene/scene_state.h"
#include "program/startup/startup_state.h"
#include "tests/program/missions/program_folder.h"

namespace {

// Degrees to radians as a float, so that expected angles match the reader's arithmetic; for
// example, 20 degrees gives about 0.349.
constexpr float RadiansPerDegree = 0.0174532925f;

using ScenarioFile = ScenarioTest;

// Reads the whole shipped Apollo 12 approach in binary so its CR/LF line ends stay as written,
// since the damage below stops at either one; if the file cannot be opened the result is empty.
std::string ShippedApproach() {
  std::ifstream in(MAROVIN_DATA "/Missions/Apollo 12/Approach P64.sit", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Only the first occurrence is replaced, and from must be present: otherwise find yields npos and
// replace throws std::out_of_range.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  text.replace(text.find(from), from.size(), to);
  return text;
}

// Every .sit in every mission folder must pass; only "Orbital" is checked with false, which lets
// it omit landscape textures. The count must exceed 20 so that an empty or misplaced data folder
// fails instead of passing with nothing checked.
TEST_F(ScenarioFile, EveryShippedScenarioMayBeFlown) {
  UseShippedData();
  int scenarios = 0;
  for (const auto& mission :
       std::filesystem::directory_iterator(std::filesystem::path(MAROVIN_DATA) / "Missions")) {
    for (const auto& file : std::filesystem::directory_iterator(mission.path())) {
      if (file.path().extension() != ".sit") continue;
      MissionName = mission.path().filename().string();
      FlightFile = file.path().stem().string();
      EXPECT_EQ(ScenarioProblem(ScenarioPath(), MissionName != "Orbital"), std::nullopt);
      ++scenarios;
    }
  }
  EXPECT_GT(scenarios, 20);
}

// A damaged scenario is refused by its file, key and value before anything of it is flown.
TEST_F(ScenarioFile, ADamagedScenarioIsRefusedByFileKeyAndValue) {
  const std::string shipped = ShippedApproach();
  // A fixed seed makes this 4000-byte noise the same on every run, so the reported key does not
  // change between runs; the top byte of each state is used, as the low bits of this kind of
  // generator repeat quickly.
  std::string random(4000, '\0');
  uint32_t seed = 7;
  for (char& c : random) {
    seed = seed * 1103515245u + 12345u;
    c = static_cast<char>(seed >> 24);
  }
  // Copies the shipped text but swaps every value that starts with a sign, dot or digit for 9e308,
  // skipping the old value up to the line end; for example, "DPS Thrust=9870" becomes "DPS
  // Thrust=9e308". 9e308 is above the largest double, so it cannot be finite.
  std::string huge;
  for (size_t i = 0; i < shipped.size(); ++i) {
    huge += shipped[i];
    if (shipped[i] == '=' && i + 1 < shipped.size() &&
        std::string("-.0123456789").find(shipped[i + 1]) != std::string::npos) {
      huge += "9e308";
      while (i + 1 < shipped.size() && shipped[i + 1] != '\r' && shipped[i + 1] != '\n') ++i;
    }
  }
  // Each case pairs a damaged text with the line and reason expected. The 200-byte prefix cuts the
  // file off before Min Thrust gets a value.
  const struct {
    std::string text;
    std::string line;
    std::string reason;
  } cases[] = {
      {shipped.substr(0, 200), "[Static Parameters] Min Thrust=", "The value is missing."},
      {random, "[Static Parameters] Maximum Commanded Radial Velocity=", "The value is missing."},
      {huge, "[Static Parameters] Maximum Commanded Radial Velocity=9e308",
       "The value is not a finite number."},
      {Replaced(shipped, "Descent Mass Empty=2034", "Descent Mass Empty=-2034"),
       "[Static Parameters] Descent Mass Empty=-2034", "The value is outside 1 to 1e+06."},
      {Replaced(shipped, "StartY=2007.25", "StartY=ten"), "[Flight Parameters] StartY=ten",
       "The value is not a finite number."},
      {Replaced(shipped, "Land Texture 1=Land1.jpg", "Land Texture 1=Missing"),
       "[Landscape] Land Texture 1=Missing", "The value is missing."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // The expected message is the resolved path, a newline, the offending line, a newline and the
    // reason, so only the first problem found is reported.
    WriteScenario(c.text);
    EXPECT_EQ(ScenarioProblem(ScenarioPath(), true),
              win::ResolvePath(ScenarioPath()).string() + "\n" + c.line + "\n" + c.reason);
  }
  // The undamaged file must pass, which proves that each failure above came from its own edit.
  WriteScenario(shipped);
  EXPECT_EQ(ScenarioProblem(ScenarioPath(), true), std::nullopt);
  // The orbit has no landscape tiles to name.
  WriteScenario(Replaced(shipped, "Land Texture 1=Land1.jpg", "Land Texture 1=Missing"));
  // With false, the landscape textures are not checked, so the same missing texture passes.
  EXPECT_EQ(ScenarioProblem(ScenarioPath(), false), std::nullopt);
}

// The check reads a number as the flight does: what the flight would read otherwise than written
// (a hex number as 0, blanks or a D exponent as two thousand million) never starts a flight.
TEST_F(ScenarioFile, ANumberIsJudgedAsTheFlightReadsIt) {
  const std::string shipped = ShippedApproach();
  const std::string notANumber = "The value is not a finite number.";
  const std::string outOfRange = "The value is outside 1 to 1e+06.";
  const struct {
    const char* value;
    const std::string& reason;
  } cases[] = {
      {"0x2694", notANumber},        {"2034.0.1", notANumber}, {"1,3,0", notANumber},
      {"2 034 000 000", outOfRange}, {"2d9", outOfRange},
  };
  // Each value either fails to parse or parses but falls outside 1 to 1e+06. As the comment above
  // says, the flight would read "2 034 000 000" and "2d9" as two thousand million, so the check
  // reports those two as out of range, not as unparsable.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    WriteScenario(Replaced(shipped, "DPS Thrust=9870", std::string("DPS Thrust=") + c.value));
    EXPECT_EQ(ScenarioProblem(ScenarioPath(), true),
              win::ResolvePath(ScenarioPath()).string() +
                  "\n[Static Parameters] DPS Thrust=" + c.value + "\n" + c.reason);
  }
  // A regional decimal comma is a number alone, and flown as written.
  WriteScenario(Replaced(shipped, "DPS Thrust=9870", "DPS Thrust=9870,5"));
  EXPECT_EQ(ScenarioProblem(ScenarioPath(), true), std::nullopt);
  // Loading must give the same 9870.5 that the check accepted.
  LoadMissionFile();
  EXPECT_EQ(DPSThrust, 9870.5f);
}

TEST_F(ScenarioFile, WithoutAFileEveryValueIsItsDefault) {
  // P41 is set first so that the later check shows the program reset to NoProgram, not merely left
  // alone.
  CurrentProgram = P41;
  LoadMissionFile();
  EXPECT_EQ(PGNSSwitch.SwitchPosition, 2);
  EXPECT_EQ(PGNSSwitch.Label, "PGNS");
  EXPECT_EQ(AGSSwitch.SwitchPosition, 0);
  EXPECT_EQ(RollRCSSwitch.Label, "Roll Mode");
  EXPECT_EQ(DeadbandSwitch.SwitchPosition, 0);
  EXPECT_EQ(XPointerSwitch.SwitchPosition, 1);
  EXPECT_FLOAT_EQ(MaxCommandedRadialVelocity, 20 * RadiansPerDegree);
  EXPECT_EQ(DPSThrust, 9700.0f);
  EXPECT_EQ(APSThrust, 9700.0f);
  EXPECT_EQ(MinThrottle, 0.1f);
  EXPECT_EQ(RCSDistance, -6.5);
  // Masses are stored after scaling: the default 1984 empty descent mass times 0.06852, and 2358
  // ascent fuel times 2.20462.
  EXPECT_FLOAT_EQ(DescentMassEmpty, 1984 * 0.06852f);
  EXPECT_EQ(DescentFuelMass, 0.0f);
  EXPECT_FLOAT_EQ(AscentFuelMass, 2358 * 2.20462f);
  EXPECT_EQ(WorldScale, 1.45f);
  EXPECT_FLOAT_EQ(SurveyorRotation.y, -1.8204f);
  EXPECT_FLOAT_EQ(CMAttitude.Pitch, 36 * RadiansPerDegree);
  EXPECT_FLOAT_EQ(CMAttitude.Yaw, 54 * RadiansPerDegree);
  // Positions are divided by WorldScale, whose default is 1.45; for example, 1480 becomes about
  // 1020.7.
  EXPECT_FLOAT_EQ(HistoricLandingSpot.EastWest, 1480 / 1.45f);
  EXPECT_FLOAT_EQ(HistoricLandingSpot.NorthSouth, 1280 / 1.45f);
  EXPECT_FLOAT_EQ(StartPosition.y, 5000 / 1.45f);
  EXPECT_EQ(CurrentProgram, NoProgram);
  EXPECT_EQ(StartProgram, NoProgram);
  EXPECT_EQ(ViewRecords[CockpitView2].ViewAngle, 66.66f);
  EXPECT_EQ(ViewRecords[SpotView1].ViewAngle, 60.0f);
  EXPECT_EQ(MissionClock.Hours, 102);
  EXPECT_EQ(MissionClock.Minutes, 41);
  EXPECT_EQ(EventClock.Seconds, 15);
  EXPECT_EQ(TimeToAscentIgnition.Minutes, 1);
  EXPECT_EQ(TimeToAscentIgnition.TotalSeconds, 60);  // its digits follow at once
  EXPECT_EQ(AscentStartTime, 25.0f);
  EXPECT_EQ(MoonRadius, -4957000.0f);

  // Without a file the description still gets its default title, and later lines hold a single
  // blank.
  CurrentLanguage = 3;
  LoadMissionDescription();
  EXPECT_EQ(MissionDescription[0], "Marovin Vuzidu Mission");
  EXPECT_EQ(MissionDescription[15], " ");
}

// PitchRCS is read into the roll switch and RollRCS into the pitch switch. Mission Time Hours
// under [Switch Positions] is not the key that counts. FtPerWorldUnit=2 halves distances: StartY
// 1450 gives 725, and Landing Spot EW 100 gives 50.
TEST_F(ScenarioFile, ConvertsUnitsAndCrossesThePitchAndRollKeys) {
  WriteScenario(
      "[Switch Positions]\nPitchRCS=0\nRollRCS=1\nMission Time Hours=2.5\n"
      "[Static Parameters]\nDescent Mass Empty=1000\nDistance between RCS units=10\n"
      "FtPerWorldUnit=2\nGravity=5,3\n"
      "[Surveyor Medium]\nSurveyor X=5\n[Surveyor High]\nSurveyor X=7\n"
      "[Flight Parameters]\nStartY=1450\nCM Yaw=0\nCM Pitch=10\nRotationX=90\nLanding Spot EW=100\n"
      "Mission Time Hours=2.5\nMission Time Minutes=2.6\nEvent Time Hours=1e12\nProgram Mode=P66\n"
      "VirtualC1.X=-3\nVirtualRotation1.Y=0.5\nVirtualC3.Z=1\n"
      "[Landscape]\nMoon Radius=1,5\nMoon Angle Y=0.25\n"
      "[Landscape Position High]\nLandPositionX 1=2048\nLandZ 2=3\n"
      "[Landscape Position Low]\nLandPositionX 1=99\n");
  LoadMissionFile();
  EXPECT_EQ(RollRCSSwitch.SwitchPosition, 0);
  EXPECT_EQ(PitchRCSSwitch.SwitchPosition, 1);
  EXPECT_EQ(PitchRCSSwitch.Label, "Pitch Mode");
  EXPECT_FLOAT_EQ(DescentMassEmpty, 68.52f);
  // Distance 10 is stored as -5, negated and halved.
  EXPECT_EQ(RCSDistance, -5.0);
  EXPECT_FLOAT_EQ(Gravity, 5.3f);
  EXPECT_EQ(SurveyorPosition.x, 7.0f);
  EXPECT_EQ(StartPosition.y, 725.0f);
  // A CM Yaw of 0 gives a quarter turn and a CM Pitch of 10 gives -10 degrees, so yaw is offset by
  // 90 degrees and pitch is negated.
  EXPECT_FLOAT_EQ(CMAttitude.Yaw, 1.5707963f);
  EXPECT_FLOAT_EQ(CMAttitude.Pitch, -10 * RadiansPerDegree);
  EXPECT_FLOAT_EQ(StartRotation.x, 1.5707963f);
  EXPECT_EQ(LandingSpot.EastWest, 50.0f);
  // Hours 2.5 become 2 while minutes 2.6 become 3.
  EXPECT_EQ(MissionClock.Hours, 2);
  EXPECT_EQ(MissionClock.Minutes, 3);
  EXPECT_EQ(EventClock.Hours, 0);  // beyond 32 bits: the default
  EXPECT_EQ(CurrentProgram, P66);
  EXPECT_EQ(StartProgram, P66);
  // VirtualC1 fills the current cockpit eye, and VirtualC3 lands at VirtualCockpitEye index 2.
  EXPECT_EQ(CurrentCockpitEye.x, -3.0f);
  EXPECT_EQ(CurrentCockpitRotation.y, 0.5f);
  EXPECT_EQ(VirtualCockpitEye[2].z, 1.0f);
  // Gravity=5,3 above gave 5.3, but Moon Radius=1,5 reads as 1.
  EXPECT_EQ(MoonRadius, 1.0f);  // this key stops at the comma
  EXPECT_EQ(MoonAngle.y, 0.25f);
  // With LandPrecision as the fixture leaves it, the High sections are read: Surveyor X is 7 and
  // tile 1 is at 2048.
  EXPECT_EQ(LandTilePosition[1].x, 2048.0f);
  EXPECT_EQ(LandTileScale[2].z, 3.0f);

  // Precision 1 selects the Low sections. Tile 1 then comes from Low, and since the file has no
  // Surveyor Low section, Surveyor X no longer stays 7.
  LandPrecision = 1;
  LoadMissionFile();
  EXPECT_EQ(LandTilePosition[1].x, 99.0f);
  EXPECT_EQ(SurveyorPosition.x, 1219.483f);
}

TEST_F(ScenarioFile, ProgramModeIsExactTextAndAnUnknownOneKeepsTheProgram) {
  const struct {
    const char* Text;
    int32_t Program;
  } cases[] = {{"P20", 4}, {"P63", 9}, {"P64", 10}, {"P65", 11},
               {"-99", 0}, {"p66", 5}, {"P12", 5},  {"", 5}};
  for (const auto& c : cases) {
    WriteScenario(std::string("[Flight Parameters]\nProgram Mode=") + c.Text + "\n");
    CurrentProgram = P30;
    LoadMissionFile();
    EXPECT_EQ(CurrentProgram, c.Program) << c.Text;
    EXPECT_EQ(StartProgram, c.Program) << c.Text;
  }
}

TEST_F(ScenarioFile, AWorldScaleOfZeroIsTakenAsAbsent) {
  // A zero scale would divide by zero, so it is ignored: 1.45 stays, and StartX 145 becomes 100.
  WriteScenario("[Static Parameters]\nFtPerWorldUnit=0\n[Flight Parameters]\nStartX=145\n");
  LoadMissionFile();
  EXPECT_EQ(WorldScale, 1.45f);
  EXPECT_FLOAT_EQ(StartPosition.x, 100.0f);
}

TEST_F(ScenarioFile, DescriptionIsThatOfTheCurrentLanguageOnly) {
  WriteScenario(
      "[Mission Description 1]\nTitle=Landing\nLine 2=second\nLine 3=\n"
      "[Mission Description 2]\nTitle=Landung\n");
  CurrentLanguage = 1;
  LoadMissionDescription();
  EXPECT_EQ(MissionDescription[0], "Landing");
  EXPECT_EQ(MissionDescription[1], " ");
  EXPECT_EQ(MissionDescription[2], "second");
  EXPECT_EQ(MissionDescription[3], "");
  CurrentLanguage = 2;
  LoadMissionDescription();
  EXPECT_EQ(MissionDescription[0], "Landung");
}

TEST_F(ScenarioFile, ShippedApollo11ShortFlightStartsInP66) {
  // Points the reader at the shipped data folder so the real Apollo 11 file is loaded.
  UseShippedData();
  MissionName = "Apollo 11";
  FlightFile = "Short Flight P66";
  MissionType = 11;
  LoadMissionFile();
  EXPECT_EQ(CurrentProgram, P66);
  EXPECT_EQ(AutoThrottleSwitch.SwitchPosition, 1);
  EXPECT_FLOAT_EQ(StartPosition.y, 400 / 1.45f);
  EXPECT_FLOAT_EQ(HistoricLandingSpot.EastWest, 506 / 1.45f);
  EXPECT_GT(DescentFuelMass, 0.0f);
  EXPECT_EQ(MissionClock.Hours, 102);
  CurrentLanguage = 1;
  LoadMissionDescription();
  // The language 1 title must name the mission.
  EXPECT_NE(MissionDescription[0].find("Apollo 11"), std::string::npos);
}

// A later flight reads its own scenario afresh: whatever the one before set, a key the new file
// lacks takes its default.
TEST_F(ScenarioFile, ASecondFlightKeepsNothingOfTheFirstScenario) {
  UseShippedData();
  MissionName = "Apollo 11";
  FlightFile = "Short Flight P66";
  LoadMissionFile();
  ASSERT_EQ(CurrentProgram, P66);

  // The fixture's folder holds no such file, so the same names now resolve to nothing. Every value
  // the first load set must fall back to its default rather than carry over.
  win::SetAppPath(folder_.Path().string());  // the same flight, with no file behind it
  LoadMissionFile();
  EXPECT_EQ(CurrentProgram, NoProgram);
  EXPECT_EQ(StartProgram, NoProgram);
  EXPECT_EQ(DPSThrust, 9700.0f);
  EXPECT_EQ(Gravity, 5.266f);
  EXPECT_EQ(DescentFuelMass, 0.0f);
  EXPECT_FLOAT_EQ(DescentMassEmpty, 1984 * 0.06852f);
  EXPECT_FLOAT_EQ(StartPosition.y, 5000 / 1.45f);
  EXPECT_FLOAT_EQ(HistoricLandingSpot.EastWest, 1480 / 1.45f);
}

// The shipped scenario spells out every key its readers know, so that it documents them all.
TEST(ShippedScenario, HoldsEveryKey) {
  // Lists every section and key pair the readers use, built in the same loops and counts
  // (LandTileFileCount, MissionDescriptionLines) as the reader's own keys.
  std::vector<std::pair<std::string, std::string>> keys;
  const auto add = [&](const std::string& section, std::initializer_list<std::string> names) {
    for (const std::string& name : names) keys.emplace_back(section, name);
  };
  add("Switch Positions", {"PGNS", "AGS", "YawRCS", "PitchRCS", "RollRCS", "XPointer", "Ratescale",
                           "Autothrottle", "Deadband"});
  add("Static Parameters",
      {"Maximum Commanded Radial Velocity", "DPS Thrust", "APS Thrust", "Min Thrust", "RCS Thrust",
       "Gravity", "Distance between RCS units", "Descent Mass Empty", "Ascent Mass Empty",
       "Descent Fuel Mass", "Ascent Fuel Mass", "FtPerWorldUnit", "CockpitViewAngle",
       "FullScreenViewAngle", "FullScreenViewYawAngle"});
  add("Flight Parameters", {"CM Pitch",
                            "CM Roll",
                            "CM Yaw",
                            "Landing Spot EW",
                            "Landing Spot NS",
                            "Historic Landing Spot EW",
                            "Historic Landing Spot NS",
                            "Descent Speed",
                            "Docked",
                            "AscentOnly",
                            "RCS Fuel",
                            "StartX",
                            "StartY",
                            "StartZ",
                            "RotationX",
                            "RotationY",
                            "RotationZ",
                            "VelocityX",
                            "VelocityY",
                            "VelocityZ",
                            "P64 LowGate Height",
                            "Program Mode",
                            "Mission Time Hours",
                            "Mission Time Minutes",
                            "Mission Time Seconds",
                            "Event Time Hours",
                            "Event Time Minutes",
                            "Event Time Seconds",
                            "Ascent Start Time",
                            "Time to Ascent Ignition H",
                            "Time to Ascent Ignition Min",
                            "Time to Ascent Ignition Sec"});
  // Each of the three virtual views has an eye, a rotation and two frustum keys.
  for (const char* view : {"1", "2", "3"}) {
    const std::string n = view;
    add("Flight Parameters",
        {"VirtualC" + n + ".X", "VirtualC" + n + ".Y", "VirtualC" + n + ".Z",
         "VirtualRotation" + n + ".X", "VirtualRotation" + n + ".Y", "VirtualRotation" + n + ".Z",
         "VirtualView" + n + " VVFrustram", "CockpitView" + n + " VVFrustram"});
  }
  add("Flight Parameters", {"SpotView1 VVFrustram", "SpotView2 VVFrustram"});
  add("Landscape", {"Moon Radius", "Moon Angle X", "Moon Angle Y", "Moon Angle Z"});
  for (int n = 0; n < LandTileFileCount; ++n) {
    add("Landscape", {"Land Texture " + std::to_string(n), "Land Height " + std::to_string(n)});
  }
  // Each precision has its own Surveyor section and a Landscape Position section with six keys for
  // each of tiles 0 to 2.
  for (const char* precision : {" Low", " Medium", " High"}) {
    add(std::string("Surveyor") + precision,
        {"Surveyor X", "Surveyor Y", "Surveyor Z", "Surveyor RotateX", "Surveyor RotateY",
         "Surveyor RotateZ"});
    for (const char* tile : {"0", "1", "2"}) {
      for (const char* key :
           {"LandPositionX ", "LandPositionY ", "LandPositionZ ", "LandX ", "LandY ", "LandZ "}) {
        add(std::string("Landscape Position") + precision, {key + std::string(tile)});
      }
    }
  }
  for (const char* language : {"1", "2"}) {
    const std::string section = std::string("Mission Description ") + language;
    add(section, {"Title", "Scenario Name"});
    // Line numbers start at 1, since the title fills entry 0.
    for (int line = 1; line < MissionDescriptionLines; ++line) {
      add(section, {"Line " + std::to_string(line)});
    }
  }
  add("General", {"Start Loading", "After Initiation", "Flying Theme", "Ascent", "Undock1",
                  "Undock2", "Dock1", "Dock2"});
  add("Mission Specific",
      {"On the Porch", "Down Ladder", "Foot of Ladder", "Drifting to Right", "Forward"});
  add("Moon Surface", {"Surface", "Landed"});
  for (const char* section : {"Altitude Calls", "Descent Calls", "LPD Calls", "Fuel Calls"}) {
    add(section, {"Number of Calls"});
  }

  const std::string path =
      std::string(MAROVIN_DATA) + "\\Missions\\Apollo 11\\Short Flight P66.sit";
  // No real value equals this one-character default, so getting it back means the key is missing
  // from the file.
  const char* const absent = "\x01";
  for (const auto& [section, key] : keys) {
    // Each value is read with a 128-character buffer, and the message names the missing "[section]
    // key".
    EXPECT_NE(win::GetPrivateProfileString(section, key, absent, 128, path), absent)
        << "[" << section << "] " << key;
  }
  // The language 1 Scenario Name must equal the file's own name without its extension.
  EXPECT_EQ(win::GetPrivateProfileString("Mission Description 1", "Scenario Name", "", 128, path),
            "Short Flight P66");
}

}  // namespace
