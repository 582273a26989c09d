// The pilots' score table "\score.dat": ten 86-byte records, pilot 1 first, with no header. A
// record holds the name as 30 bytes padded with blanks, then the fourteen numbers as 4-byte
// little-endian values. Replay files carry one record of the same form.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/win/byte_reader.h"
#include "platform/win/byte_writer.h"
#include "program/missions/missions_state.h"

inline constexpr size_t PilotRecordBytes = 86;

// The name cut to PilotNameBytes bytes at a character boundary of its UTF-8 text, then padded
// with blanks to exactly that length.
std::string FitPilotName(const std::string& name);

void WritePilotRecord(win::ByteWriter& writer, const PilotRecord& record);
PilotRecord ReadPilotRecord(win::ByteReader& reader);

// The program folder's score file.
std::string ScoreFilePath();
// The whole records of a score file's bytes, at most PilotCount of them; a short or damaged file
// gives the records it holds whole.
std::vector<PilotRecord> DecodeScoreFile(std::span<const uint8_t> bytes);
// What makes a score file's bytes unfit to read, in the user's language: a length other than
// PilotCount records, a name that is not text, a score no flight earns; nothing when it is whole.
std::optional<std::string> ScoreFileProblem(std::span<const uint8_t> bytes);
// Reads the score file into PilotRoster. A damaged file is not read at all: the pilots start
// empty, the file is kept aside under the first free name of "score.dat.bad", "score.dat.bad.2",
// ..., and one message names it, says what is wrong and where it went. False when the file is
// missing or damaged.
bool LoadScoreFile();
// Writes PilotRoster whole. A damaged file that could not be kept aside when read is kept aside
// first. A failure to write shows one message and leaves the roster in memory as it is; false then.
bool SaveScoreFile();
