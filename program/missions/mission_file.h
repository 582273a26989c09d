// The mission scenario file: "\Missions\<mission>\<flight>.sit" under the program folder, an INI
// file that makes one flight. Sections read here:
//   [Switch Positions]        PGNS, AGS, YawRCS, PitchRCS, RollRCS, XPointer, Ratescale,
//                             Autothrottle, Deadband: the cockpit switches at the start. PitchRCS
//                             sets the roll-mode switch and RollRCS the pitch-mode switch.
//   [Static Parameters]       engine thrusts (lbf), masses (kg), gravity (ft/s^2), the distance
//                             between the RCS units (ft), FtPerWorldUnit, the radial rate (deg/s)
//   [Surveyor Low|Medium|High]  the Surveyor probe's place (world units) and rotation (mrad), one
//                             section per landscape precision
//   [Flight Parameters]       command module attitude (deg), landing spots (ft), start position
//                             (ft), rotation (deg) and velocity (ft/s), descent speed, the
//                             guidance program ("-99", "P20", "P63", "P64", "P65", "P66"), the
//                             virtual cockpit eyes, the view angles (deg), the clocks
//   [Landscape]               Moon Radius and Moon Angle X/Y/Z of the whole-Moon model
//   [Landscape Position Low|Medium|High]  "LandPositionX 0" .. "LandZ 2": place and scale of the
//                             three landscape tiles
//   [Mission Description <language>]  Title, "Line 1" .. "Line 15", Scenario Name
// The reading itself gives every key a default; before a flight starts, ScenarioProblem checks
// that the numbers the flight is made of are there, finite and within a lunar module's range, and
// that a surface flight names its three tiles' files. Numbers read by "number" take "." or ",";
// those read by "value" stop at anything but a "." number.
#pragma once

#include <optional>
#include <string>

// The scenario file of MissionName and FlightFile as they are now.
std::string ScenarioPath();
// The section of the prefix that LandPrecision picks: " Low", " Medium" or " High" appended.
std::string PrecisionSection(const std::string& prefix);

// The first value of the scenario file at path (a program path) that a flight cannot start from:
// the file, "[section] key=text" and what is wrong, in the user's language; nothing when the
// flight may start. A surface flight also needs its landscape tiles' files named.
std::optional<std::string> ScenarioProblem(const std::string& path, bool surface);

// The first of a surface flight's ground files that the flight could not load: for each
// landscape tile, the picture that the scenario at path (a program path) names as "Land Texture
// <n>" and the heights "temp<n>.ht", both in the Textures folder beside it. The file and what is
// wrong with it (missing, unreadable, too large); nothing when every one loads.
std::optional<std::string> GroundFileProblem(const std::string& path);

// Reads the flight state and parameters of the scenario file.
void LoadMissionFile();

// Reads SiteSun from the SiteSunFile of MissionName's Textures folder; what is missing, not a
// number or out of range (an elevation not above the horizon) keeps DefaultSun's.
void LoadSiteSun();

// Reads the title and description lines of the current language into MissionDescription.
void LoadMissionDescription();
