// The native texts of the missions subsystem's own messages, each translated through the language
// database when shown.
#pragma once

#include <array>

inline constexpr char SettingsNotSaved[] = "The settings could not be saved in";
inline constexpr char ScoreFileNotWritten[] = "The score file could not be written:";
inline constexpr char ScoreFileKeptAside[] = "The score file was damaged. It is kept as:";
inline constexpr char ScoreFileRefused[] =
    "The score file is damaged and was not read; the pilots start empty:";
inline constexpr char ScoreFileUnreadable[] = "The file cannot be read or is too large.";
inline constexpr char ScoreFileWrongLength[] = "It is %s bytes long; the ten pilots take 860.";
inline constexpr char ScoreFileNameNotText[] = "The name of pilot %s is not text.";
inline constexpr char ScoreFileScoreOutOfRange[] = "A score of pilot %s is out of range: %s";
inline constexpr char KeptAsText[] = "It is kept as:";
inline constexpr char ClearPilotsQuestion[] =
    "Delete the names and scores of every pilot? This cannot be undone.";
inline constexpr char ScenarioRefused[] =
    "The flight cannot start: a value of its scenario file cannot be used.";
inline constexpr char ScenarioValueMissing[] = "The value is missing.";
inline constexpr char ScenarioValueNotANumber[] = "The value is not a finite number.";
inline constexpr char ScenarioValueOutOfRange[] = "The value is outside %s to %s.";
inline constexpr char GroundFileRefused[] =
    "The flight cannot start: a ground file of its mission cannot be used.";
inline constexpr char ReplayNotSaved[] = "The replay could not be saved:";
inline constexpr char ReplayNotPlayed[] = "The replay cannot be played back:";
inline constexpr char ReplayNameRefused[] = "A replay name may not hold \\, / or two dots.";
inline constexpr char ReplayEndsEarly[] = "The file ends early.";
inline constexpr char ReplayTooLong[] = "The file holds more samples than a replay can.";
inline constexpr char ReplayUnreadable[] = "The file is missing or cannot be read.";

inline constexpr char NoDisplayModesText[] =
    "The graphics card lists no display mode in 16 or 32 bits. The desktop's mode is offered in "
    "their place.";

inline constexpr char DirectXProblemTitle[] = "DirectX Problem";
inline constexpr char DirectXTooOldText[] = "You must have DirectX 8 or 8.1.";
inline constexpr char TryAnywayText[] = "Try to continue anyway?";
inline constexpr char MiracleText[] = "If this works it will be a miracle.";

inline constexpr char ToolFileNotWritten[] = "The file could not be written:";
inline constexpr char PathNodesRefused[] = "The path-node file is damaged and was not read:";
inline constexpr char PathNodesWrittenText[] = "Path Nodes Written";

inline constexpr char NoJoystickText[] = "No Joystick Connected";

inline constexpr std::array MissionsTexts = {SettingsNotSaved,
                                             ScoreFileNotWritten,
                                             ScoreFileKeptAside,
                                             ScoreFileRefused,
                                             ScoreFileUnreadable,
                                             ScoreFileWrongLength,
                                             ScoreFileNameNotText,
                                             ScoreFileScoreOutOfRange,
                                             KeptAsText,
                                             ClearPilotsQuestion,
                                             ScenarioRefused,
                                             ScenarioValueMissing,
                                             ScenarioValueNotANumber,
                                             ScenarioValueOutOfRange,
                                             GroundFileRefused,
                                             ReplayNotSaved,
                                             ReplayNotPlayed,
                                             ReplayNameRefused,
                                             ReplayEndsEarly,
                                             ReplayTooLong,
                                             ReplayUnreadable,
                                             NoDisplayModesText,
                                             DirectXProblemTitle,
                                             DirectXTooOldText,
                                             TryAnywayText,
                                             MiracleText,
                                             ToolFileNotWritten,
                                             PathNodesRefused,
                                             PathNodesWrittenText,
                                             NoJoystickText};
