#pragma once
// The description of a dialog or panel: its font and its size in dialog units. Controls are
// placed by Qt layouts; the size and font still follow the dialog-unit arithmetic, so that a
// dialog opens at the size its design gives.

#include <string>

struct DialogTemplate {
    int id = 0;
    int cx = 0;  // width in dialog units
    int cy = 0;  // height in dialog units
    bool hasFont = true;  // false: the default 8-point "Tahoma", weight 400
    int pointSize = 9;
    int weight = 400;
    bool italic = false;
    std::string face = "MS Shell Dlg";
};

// Template ids of the common dialogs.
inline constexpr int IDD_ABOUTBOX = 100;
inline constexpr int IDD_PROGRESS = 320;
inline constexpr int IDD_WAIT = 321;
inline constexpr int IDD_RENAME = 322;
inline constexpr int IDD_MESSAGEBOX = 378;
inline constexpr int IDD_FINISH = 383;

// Adds or replaces the description of a template id.
void RegisterDialogTemplate(const DialogTemplate& dialogTemplate);
// The description of a template id, or nullptr when none is registered.
const DialogTemplate* FindDialogTemplate(int id);
