#include "program/startup/language_change.h"

#include <algorithm>
#include <exception>
#include <string>

#include "platform/forms/forms.h"
#include "platform/win/app_path.h"
#include "program/input/joystick_assign.h"
#include "program/missions/launcher_forms.h"
#include "program/missions/mission_lists.h"
#include "program/missions/missions_state.h"
#include "program/missions/pilot_list.h"
#include "program/missions/star_sound_dialogs.h"
#include "program/startup/form_helpers.h"
#include "program/startup/lang_chooser.h"
#include "program/startup/startup_state.h"
#include "program/startup/ui_text.h"

namespace {

constexpr const char* LanguageListFile = "MarovinLang.ini";

// The choices of a dialog that the language change unloads, taken while it is loaded and put back
// on its new load, so that the change loses nothing the user set and did not yet save.
template <class T>
class KeptChoices {
 public:
  explicit KeptChoices(forms::FormSlot<T>& slot) : slot_(slot), loaded_(slot.Loaded()) {
    if (loaded_) Step([this] { choices_ = TakeChoices(*slot_); });
  }
  void PutBack() const {
    if (loaded_) Step([this] { PutBackChoices(*slot_, choices_); });
  }

 private:
  forms::FormSlot<T>& slot_;
  bool loaded_;
  FormChoices choices_;
};

// The flight by its scenario file: the flight list is sorted by the names in the language shown,
// so the same flight may stand at another place in the new one.
void ChooseFlightFile(const std::string& file) {
  if (file.empty()) return;
  const auto found = std::find(FlightFiles.begin(), FlightFiles.end(), file);
  if (found != FlightFiles.end())
    DriverDialog->Combo2.SetListIndex(static_cast<int16_t>(found - FlightFiles.begin()));
}

}  // namespace

void Step(const std::function<void()>& step) {
  try {
    step();
  } catch (const std::exception&) {
    // The next step runs.
  }
}

std::string LanguageListPath() { return AddPath(win::AppPath(), LanguageListFile); }

void ChangeLanguage() {
  std::string languageList;
  bool chosen = false;
  int32_t top = 0;
  int32_t left = 0;
  Step([&] { languageList = LanguageListPath(); });
  Step([&] { chosen = frmChooseLang->Choose(languageList, EnsureTralexa()); });
  // Closing the chooser keeps the language in use, and with it every dialog as it is.
  if (!chosen) return;
  Step([&] {
    top = DriverDialog->Top();
    left = DriverDialog->Left();
  });
  const KeptChoices launcher(DriverDialog);
  const KeptChoices advanced(Advanced);
  const KeptChoices sounds(SoundSettings);
  const KeptChoices stars(StarForm);
  std::string flightFile;
  if (DriverDialog.Loaded()) Step([&] { flightFile = GetSelectedFlightName(); });
  LanguageChanging = true;
  Step([] { DriverDialog.Unload(); });
  Step([] { Advanced.Unload(); });
  Step(forms::DoEvents);
  Step([] { PilotList.Unload(); });
  Step([] { StarForm.Unload(); });
  Step([] { SoundSettings.Unload(); });
  Step([] { JoystickAssign.Unload(); });
  Step(forms::DoEvents);
  Step(LoadTranslatedStrings);
  Step(forms::DoEvents);
  Step([] { DriverDialog.Get(); });
  Step(forms::DoEvents);
  Step([] { PilotList.Get(); });
  launcher.PutBack();
  Step([&] { ChooseFlightFile(flightFile); });
  advanced.PutBack();
  sounds.PutBack();
  stars.PutBack();
  Step([&] {
    DriverDialog->SetTop(top);
    DriverDialog->SetLeft(left);
  });
  Step([] { DriverDialog->Show(); });
  Step(forms::DoEvents);
  LanguageChanging = false;
}
