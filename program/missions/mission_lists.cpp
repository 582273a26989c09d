#include "program/missions/mission_lists.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/forms/dialogs.h"
#include "platform/win/app_path.h"
#include "platform/win/ascii_case.h"
#include "platform/win/file_search.h"
#include "program/flight/flight_state.h"
#include "program/input/input_state.h"
#include "program/input/joystick_data.h"
#include "program/missions/ini.h"
#include "program/missions/launcher_forms.h"
#include "program/missions/mission_file.h"
#include "program/missions/missions_state.h"
#include "program/missions/missions_texts.h"
#include "program/startup/startup_state.h"

namespace {

constexpr char Test11FlightName[] = "Short Flight P66";
constexpr char NativeDescriptionSection[] = "Mission Description 1";

std::string MissionsFolder() { return ProgramFolder() + "\\Missions\\"; }

// The scenario file of the mission and flight chosen last.
std::string ChosenScenario() { return MissionsFolder() + MissionName + "\\" + FlightFile + ".sit"; }

bool LessIgnoringCase(const std::string& a, const std::string& b) {
  const std::string foldedA = win::FoldAsciiCase(a);
  const std::string foldedB = win::FoldAsciiCase(b);
  return foldedA != foldedB ? foldedA < foldedB : a < b;
}

// The names of the folder's entries that pass the test, sorted. What cannot be read is left out,
// with a line in the log.
template <class Test>
std::vector<std::string> EntryNames(const std::string& programFolder, Test test) {
  std::vector<std::string> names;
  const win::FolderListing listing = win::ListFolder(win::ResolvePath(programFolder));
  for (const win::FolderProblem& problem : listing.problems)
    LogFileProblem(problem.path.string(), problem.what);
  for (const win::FolderEntry& entry : listing.entries) {
    if (test(entry)) names.push_back(entry.name);
  }
  std::sort(names.begin(), names.end(), LessIgnoringCase);
  return names;
}

}  // namespace

void ShowContinueState() {
  DriverDialogForm& form = *DriverDialog;
  form.Command_Continue.SetEnabled(form.LoadFinished && form.Combo2.ListIndex() >= 0);
}

bool IsDirectory(const std::string& programPath) {
  if (programPath.ends_with(".") || programPath.ends_with("..")) return false;
  std::error_code error;
  return std::filesystem::is_directory(win::ResolvePath(programPath), error);
}

void FillMissionList() {
  DriverDialogForm& form = *DriverDialog;
  form.Combo1.SetEnabled(true);
  form.Combo2.SetEnabled(true);
  Busy = true;
  form.Combo1.Clear();
  const std::string folder = MissionsFolder();
  std::vector<std::string> names = EntryNames(folder, [&](const win::FolderEntry& entry) {
    return entry.type == std::filesystem::file_type::directory && IsDirectory(folder + entry.name);
  });
  // Past what the list holds the missions are left out, rather than the load failing with a list
  // half filled and no mission to fly.
  if (names.size() > forms::Control::kMaxListItems) {
    LogFileProblem(folder, std::to_string(names.size() - forms::Control::kMaxListItems) +
                               " mission folders past the list's " +
                               std::to_string(forms::Control::kMaxListItems) + " left out");
    names.resize(forms::Control::kMaxListItems);
  }
  form.Combo1.AddItems(std::move(names));
  int16_t chosen = form.Combo1.ListCount() > 0 ? 0 : -1;
  for (int16_t i = 0; i < form.Combo1.ListCount(); ++i) {
    if (form.Combo1.List(i) == MissionName) chosen = i;
  }
  form.Combo1.SetListIndex(chosen);
  LoadScenarioList();
  Busy = false;
}

void LoadScenarioList() {
  DriverDialogForm& form = *DriverDialog;
  const std::string section = "Mission Description " + std::to_string(CurrentLanguage);
  Busy = true;
  form.Combo2.Clear();
  FlightFiles.clear();
  LanguageSuffix = LanguageSuffixFor(CurrentLanguage);
  const std::string folder = MissionsFolder() + form.Combo1.Text() + "\\";
  std::vector<std::string> files =
      form.Combo1.Text().empty() ? std::vector<std::string>()
                                 : EntryNames(folder, [](const win::FolderEntry& entry) {
                                     return entry.type == std::filesystem::file_type::regular &&
                                            win::EndsWithIgnoringCase(entry.name, ".sit");
                                   });
  std::vector<std::pair<std::string, std::string>> flights;  // shown name, file
  for (const std::string& file : files) {
    const std::string stem = file.substr(0, file.size() - 4);
    const std::string name = ReadProfileValue(section, "Scenario Name", "", folder + file);
    flights.emplace_back(name.empty() ? stem : name, stem);
  }
  std::stable_sort(flights.begin(), flights.end(),
                   [](const auto& a, const auto& b) { return LessIgnoringCase(a.first, b.first); });
  for (const auto& [name, stem] : flights) {
    form.Combo2.AddItem(name);
    FlightFiles.push_back(stem);
  }
  int16_t chosen = form.Combo2.ListCount() > 0 ? 0 : -1;
  for (int16_t i = form.Combo2.ListCount() - 1; i >= 0; --i) {
    if (form.Combo2.List(i) == FlightName) chosen = i;
  }
  if (chosen >= 0) form.Combo2.SetListIndex(chosen);
  ShowContinueState();
  Busy = false;
}

void Set_Music_Box() {
  DriverDialogForm& form = *DriverDialog;
  MissionName = form.Combo1.Text();
  FlightName = form.Combo2.Text();
  FlightFile = GetSelectedFlightName();
  FlyingTheme = ReadProfileValue("General", "Flying Theme", "", ChosenScenario());
  SoundSettings->Text1.SetText(FlyingTheme);
}

int32_t MissionTypeOf(const std::string& name) {
  if (name == "Orbital") return OrbitalMission;
  if (name == "LM Race") return LMRaceMission;
  for (int32_t n = 11; n <= 17; ++n)
    if (name == "Apollo " + std::to_string(n)) return n;
  return 0;
}

bool ChosenFlightFlyable() {
  const std::string mission = DriverDialog->Combo1.Text();
  const std::string path = MissionsFolder() + mission + "\\" + GetSelectedFlightName() + ".sit";
  const bool surface = MissionTypeOf(mission) != OrbitalMission;
  // A ground file the world cannot load would end the program midway through building it.
  const char* refusal = ScenarioRefused;
  std::optional<std::string> problem = ScenarioProblem(path, surface);
  if (!problem && surface) {
    refusal = GroundFileRefused;
    problem = GroundFileProblem(path);
  }
  if (!problem) return true;
  forms::MsgBox(EnsureTralexa().GetTranslation(refusal) + "\n" + *problem, forms::MsgBoxButtons::Ok,
                forms::MsgBoxIcon::Exclamation);
  return false;
}

std::string GetSelectedFlightName() {
  const int16_t index = DriverDialog->Combo2.ListIndex();
  if (index < 0 || static_cast<size_t>(index) >= FlightFiles.size()) return {};
  return FlightFiles[static_cast<size_t>(index)];
}

void DriverDialog_Combo1_Change() {
  if (!Busy) LoadScenarioList();
}

void DriverDialog_Combo1_Click() {
  if (!Busy) LoadScenarioList();
}

void DriverDialog_Combo2_Click() {
  Set_Music_Box();
  DriverDialogForm& form = *DriverDialog;
  // The box belongs to one flight, known by its name in the native language whichever language
  // shows it; hidden for another flight, it holds no tick for that one to fly with.
  const std::string nativeName =
      ReadProfileValue(NativeDescriptionSection, "Scenario Name", "", ChosenScenario());
  const bool test11 = (nativeName.empty() ? FlightFile : nativeName) == Test11FlightName;
  form.Check1.SetVisible(test11);
  if (!test11) form.Check1.SetValue(forms::Control::kUnchecked);
  ShowContinueState();
}
