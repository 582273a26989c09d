#include "program/missions/score_file.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>

#include "platform/forms/dialogs.h"
#include "platform/win/app_path.h"
#include "program/missions/missions_texts.h"
#include "program/startup/startup_state.h"

namespace {

// Larger than any score file, so that a huge file is refused unread.
constexpr size_t MaxScoreFileBytes = 1 << 20;

// UTF-8 continuation bytes have the form 10xxxxxx.
bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

std::string FitPilotName(const std::string& name) {
  size_t length = std::min(name.size(), PilotNameBytes);
  if (length < name.size()) {
    while (length > 0 && IsContinuationByte(name[length])) --length;
  }
  std::string fitted = name.substr(0, length);
  fitted.resize(PilotNameBytes, ' ');
  return fitted;
}

void WritePilotRecord(win::ByteWriter& writer, const PilotRecord& record) {
  writer.FixedString(FitPilotName(record.Name), PilotNameBytes);
  writer.I32(record.PathPoints);
  writer.I32(record.SmoothPoints);
  writer.I32(record.SpeedPoints);
  writer.I32(record.TargetPoints);
  writer.I32(record.SitePoints);
  writer.I32(record.LevelPoints);
  writer.I32(record.LandingTotal);
  writer.I32(record.RaceTotal);
  writer.F32(record.ManualAttitudeBonus);
  writer.F32(record.ManualThrottleBonus);
  writer.F32(record.RaceManualPoints);
  writer.I32(record.Reserved);
  writer.F32(record.RaceTimePoints);
  writer.F32(record.RaceHeightPoints);
}

PilotRecord ReadPilotRecord(win::ByteReader& reader) {
  PilotRecord record;
  const auto name = reader.Bytes(PilotNameBytes);
  record.Name.assign(name.begin(), name.end());
  record.PathPoints = reader.I32();
  record.SmoothPoints = reader.I32();
  record.SpeedPoints = reader.I32();
  record.TargetPoints = reader.I32();
  record.SitePoints = reader.I32();
  record.LevelPoints = reader.I32();
  record.LandingTotal = reader.I32();
  record.RaceTotal = reader.I32();
  record.ManualAttitudeBonus = reader.F32();
  record.ManualThrottleBonus = reader.F32();
  record.RaceManualPoints = reader.F32();
  record.Reserved = reader.I32();
  record.RaceTimePoints = reader.F32();
  record.RaceHeightPoints = reader.F32();
  return record;
}

std::string ScoreFilePath() { return win::AppPath() + "\\score.dat"; }

std::vector<PilotRecord> DecodeScoreFile(std::span<const uint8_t> bytes) {
  win::ByteReader reader(bytes);
  std::vector<PilotRecord> records;
  while (records.size() < static_cast<size_t>(PilotCount) && reader.Remaining() >= PilotRecordBytes)
    records.push_back(ReadPilotRecord(reader));
  return records;
}

namespace {

// Far beyond any score a flight earns (the manual bonuses grow 10 points a second: a flight of
// ten days stays below it), yet well inside what random bytes read as numbers give.
constexpr int64_t MaxScorePoints = 10'000'000;

bool ScoreInRange(double points) {
  return std::isfinite(points) && std::abs(points) <= static_cast<double>(MaxScorePoints);
}

// A name as the list writes it: UTF-8 text padded with blanks (older files pad with NULs), with
// no other control character.
bool NameIsText(const std::string& name) {
  size_t i = 0;
  while (i < name.size()) {
    const auto lead = static_cast<unsigned char>(name[i]);
    size_t length = 1;
    if (lead >= 0xF0 && lead <= 0xF4)
      length = 4;
    else if (lead >= 0xE0)
      length = 3;
    else if (lead >= 0xC2 && lead <= 0xDF)
      length = 2;
    else if (lead >= 0x80 || (lead < 0x20 && lead != 0) || lead == 0x7F)
      return false;
    if (lead > 0xF4 || i + length > name.size()) return false;
    for (size_t k = 1; k < length; ++k)
      if (!IsContinuationByte(name[i + k])) return false;
    i += length;
  }
  return true;
}

std::string Translated(const char* text, const std::vector<std::string>& parameters) {
  return Tralexa::SubstituteParameters(EnsureTralexa().GetTranslation(text), parameters);
}

}  // namespace

std::optional<std::string> ScoreFileProblem(std::span<const uint8_t> bytes) {
  if (bytes.size() != PilotRecordBytes * PilotCount)
    return Translated(ScoreFileWrongLength, {std::to_string(bytes.size())});
  const std::vector<PilotRecord> records = DecodeScoreFile(bytes);
  for (size_t i = 0; i < records.size(); ++i) {
    const PilotRecord& r = records[i];
    const std::string pilot = std::to_string(i + 1);
    if (!NameIsText(r.Name)) return Translated(ScoreFileNameNotText, {pilot});
    for (double points :
         {double(r.PathPoints), double(r.SmoothPoints), double(r.SpeedPoints),
          double(r.TargetPoints), double(r.SitePoints), double(r.LevelPoints),
          double(r.LandingTotal), double(r.RaceTotal), double(r.ManualAttitudeBonus),
          double(r.ManualThrottleBonus), double(r.RaceManualPoints), double(r.Reserved),
          double(r.RaceTimePoints), double(r.RaceHeightPoints)}) {
      if (!ScoreInRange(points)) {
        std::ostringstream value;
        value << points;
        return Translated(ScoreFileScoreOutOfRange, {pilot, value.str()});
      }
    }
  }
  return std::nullopt;
}

namespace {

// Whether a damaged score file could not be kept aside when read; the next write tries again.
bool scoreFileDamaged = false;

// Far more damaged files than any user keeps; past it the file is replaced.
constexpr int MaxKeptAside = 1000;

// Moves the damaged score file to the first free name of "score.dat.bad", "score.dat.bad.2", ...;
// the name it went to, or nothing when it could not be moved.
std::optional<std::filesystem::path> KeepDamagedFileAside(const std::filesystem::path& path) {
  for (int n = 1; n <= MaxKeptAside; ++n) {
    std::filesystem::path aside = path;
    aside += n == 1 ? std::string(".bad") : ".bad." + std::to_string(n);
    if (win::RenameWithoutReplacing(path, aside)) return aside;
    if (errno != EEXIST) return std::nullopt;
  }
  return std::nullopt;
}

// A damaged file is never read in part: the pilots start empty, and the file is moved aside so
// that the next write cannot put its remains back as valid records.
void RefuseScoreFile(const std::filesystem::path& path, const std::string& problem) {
  const auto aside = KeepDamagedFileAside(path);
  scoreFileDamaged = !aside;
  std::string text = EnsureTralexa().GetTranslation(ScoreFileRefused) + "\n" + path.string() +
                     "\n" + problem;
  if (aside)
    text += "\n" + EnsureTralexa().GetTranslation(KeptAsText) + "\n" + aside->string();
  forms::MsgBox(text, forms::MsgBoxButtons::Ok, forms::MsgBoxIcon::Exclamation);
}

}  // namespace

bool LoadScoreFile() {
  // The file is the whole roster: a pilot the file no longer holds (cleared, or a shorter file
  // put in its place) is not listed from memory.
  PilotRoster = {};
  const std::filesystem::path path = win::ResolvePath(ScoreFilePath());
  const auto bytes = win::ReadFileBytes(path, MaxScoreFileBytes);
  if (!bytes) {
    std::error_code error;
    if (std::filesystem::exists(path, error))
      RefuseScoreFile(path, EnsureTralexa().GetTranslation(ScoreFileUnreadable));
    return false;
  }
  if (const auto problem = ScoreFileProblem(*bytes)) {
    RefuseScoreFile(path, *problem);
    return false;
  }
  const std::vector<PilotRecord> records = DecodeScoreFile(*bytes);
  for (size_t i = 0; i < records.size(); ++i) PilotRoster[i + 1] = records[i];
  scoreFileDamaged = false;
  return true;
}

bool SaveScoreFile() {
  const std::filesystem::path path = win::ResolvePath(ScoreFilePath());
  std::error_code error;
  if (scoreFileDamaged && std::filesystem::exists(path, error)) {
    if (const auto aside = KeepDamagedFileAside(path))
      forms::MsgBox(EnsureTralexa().GetTranslation(ScoreFileKeptAside) + "\n" + aside->string(),
                    forms::MsgBoxButtons::Ok, forms::MsgBoxIcon::Exclamation);
  }
  scoreFileDamaged = false;
  win::ByteWriter writer;
  for (int32_t pilot = 1; pilot <= PilotCount; ++pilot)
    WritePilotRecord(writer, PilotRoster[pilot]);
  if (win::WriteFileBytes(path, writer.Data())) return true;
  forms::MsgBox(EnsureTralexa().GetTranslation(ScoreFileNotWritten) + "\n" + path.string(),
                forms::MsgBoxButtons::Ok, forms::MsgBoxIcon::Exclamation);
  return false;
}
