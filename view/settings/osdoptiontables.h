#pragma once
// The option lists of the settings pages' combo boxes: each row pairs the value of a setting (the
// code the device model holds and the display receives) with the string-table key of its text.
// A combo filled from a table carries the codes as item data, so handlers read codes, never
// positions. Several tables list their codes out of numeric order on purpose.

#include <span>

struct OsdOption {
    int code;
    const char* key;
};

using OsdOptionTable = std::span<const OsdOption>;

namespace OsdOptions {

extern const OsdOptionTable BackupInputModeOptions;
extern const OsdOptionTable BackupInputModeOnOffOptions;
extern const OsdOptionTable BackupChangingModeOptions;
extern const OsdOptionTable EcoModeCustomOptions;
extern const OsdOptionTable OnOffOptions;
extern const OsdOptionTable EnableDisableOptions;
extern const OsdOptionTable ModeOptions;
extern const OsdOptionTable SignalYuvRgbOptions;
extern const OsdOptionTable SignalYuvRgbAutoOptions;
extern const OsdOptionTable VeltrunkOutSelectOptions;
extern const OsdOptionTable PresentTimeDayOptions;
extern const OsdOptionTable OsdLanguageOptions;
extern const OsdOptionTable PcInputModeOptions;
extern const OsdOptionTable LevelOptions;
extern const OsdOptionTable LevelOptionsNoMid;

// BackupInputOptions1 .. BackupInputOptions18 by number; empty outside 1-18.
OsdOptionTable BackupInputOptions(int number);

// The Mirel other-settings page's own backup-input lists.
extern const OsdOptionTable MirelBackupInputOptions1;
extern const OsdOptionTable MirelBackupInputOptions2;

// Every table above with its name, for checks over all of them.
struct NamedTable {
    const char* name;
    OsdOptionTable table;
};
std::span<const NamedTable> AllTables();

}  // namespace OsdOptions

// The Mirel other-settings page's own set of lists (model types 29-31). Most have the rows of a
// table above; its change modes have no On, its inputs never DisplayPort, and its eco modes never
// input detection.
struct MirelOptionTableSet {
    OsdOptionTable changeModes;
    OsdOptionTable backupInputsQuick;   // MirelBackupInputOptions1
    OsdOptionTable backupInputsNormal;  // MirelBackupInputOptions2
    OsdOptionTable changingModes;
    OsdOptionTable ecoModes;
    OsdOptionTable onOff;
    OsdOptionTable extendedStandby;
    OsdOptionTable enableDisable;
    OsdOptionTable yuvRgb;
    OsdOptionTable outputSelect;
    OsdOptionTable languages;
};
const MirelOptionTableSet& MirelOptionTables();

// The backup-input lists of an input family: the short one (quick mode) and the long one
// (normal and on); both empty for a family without backup input.
struct BackupInputLists {
    OsdOptionTable shortList;
    OsdOptionTable longList;
};
BackupInputLists GetBackupInputLists(int inputFamily);
