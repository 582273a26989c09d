// Small form, message-box and path routines that every dialog uses, and the open-file dialog.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/forms/forms.h"

// Places the form in the middle of the screen, then keeps it on the screen.
void CenterForm(forms::Form& form);
// Moves the form inside the screen on each axis it fits on; left and top never go negative.
void KeepFormOnScreen(forms::Form& form);
// A Yes/No question, No being the default; true only for Yes.
bool AskYesNo(const std::string& prompt);

// What the user set on a form: each check box's, option button's and scroll bar's value, each
// list's chosen item and each text box's text, by control name and index.
struct ControlChoice {
  std::string name;
  int16_t index = forms::kNoIndex;
  int16_t value = 0;
  int16_t listIndex = -1;
  std::string text;
};
using FormChoices = std::vector<ControlChoice>;
FormChoices TakeChoices(const forms::Form& form);
// Sets the choices back on the form they were taken from, or on a new load of it (after a language
// change, whose lists hold the same items in another language: a list's item is chosen again by
// its place, a free text only where no item was chosen). A control the form no longer has, or an
// item past the end of its list, is left as it is. The controls' change events fire as the user's
// own would, in the form's order, so that a list filled from another (the flights of a mission)
// is filled before its choice is put back.
void PutBackChoices(forms::Form& form, const FormChoices& choices);

// Joins a folder and a file name with exactly one backslash. An empty folder gives the file name,
// an empty file name the folder as passed.
std::string AddPath(const std::string& folder, const std::string& file);

// The open-file dialog's settings: filter as "description|pattern" pairs joined by "|".
struct OpenDialogSettings {
  std::string filter;
  std::string title;
  std::string initialFolder;
  std::string defaultExtension;
  std::string fileName;  // proposed; a pattern such as "*.MDB" only names the kind of file
  bool newFile = false;  // the file is to be written and may not exist yet
};

// What the open-file dialog chose. One file: Directory ends with a separator, so that Directory +
// Files[1] is its path. Several: Directory has no trailing separator. Files is indexed from 1
// (element 0 is unused and empty).
struct OpenDialogResult {
  int16_t Count = 0;
  std::vector<std::string> Files{std::string()};
  std::string Directory;
  bool Cancelled = true;
};

// Shows the open-file dialog over owner with multiple selection, centred over the owner when
// centre is -1, else over the screen. Each call starts afresh from the settings given.
OpenDialogResult ShowOpenDialog(const OpenDialogSettings& settings, forms::Form* owner,
                                int16_t centre);
