/*
 * Keeps the rows of the settings combos in constant arrays and hands them out as spans that only
 * point at those arrays, so copying a table copies no rows and the result stays valid for the
 * whole run. Callers pick a list by name, by number, by input family or as part of the Mirel set.
 * A family lookup leads to two list numbers and from there into the numbered array, so those
 * numbers must keep matching the position of each list. Row order decides what the user sees; the
 * code alone identifies the choice.
 */
#include "view/settings/osdoptiontables.h"

#include "app/stringtable.h"

#include <array>

namespace {

// Normal stands ahead of quick although its code is higher, so position 1 yields code 2 and
// position 2 yields code 1. Taking the position for the value would swap the two modes.
constexpr OsdOption kBackupInputModeOptions[] = {
    {0, StringKey("OSD.BACKUP_INPUT.OFF")},
    {2, StringKey("OSD.BACKUP_INPUT.NORMAL")},
    {1, StringKey("OSD.BACKUP_INPUT.QUICK")},
};

// On has code 3 here, not the 1 of the plain on/off list. 1 means quick in the list above, so the
// codes of the two mode lists do not clash.
constexpr OsdOption kBackupInputModeOnOffOptions[] = {
    {0, StringKey("OSD.BACKUP_INPUT.OFF")},
    {3, StringKey("OSD.BACKUP_INPUT.ON")},
};

constexpr OsdOption kBackupChangingModeOptions[] = {
    {0, StringKey("OSD.BACKUP_INPUT.Changing_normal")},
    {1, StringKey("OSD.BACKUP_INPUT.Changing_high")},
};

constexpr OsdOption kEcoModeCustomOptions[] = {
    {0, StringKey("OSD.ECO.ECO_CUSTOM")},
    {1, StringKey("OSD.On1")},
};

constexpr OsdOption kOnOffOptions[] = {
    {0, StringKey("OSD.Off1")},
    {1, StringKey("OSD.On1")},
};

constexpr OsdOption kEnableDisableOptions[] = {
    {0, StringKey("OSD.Disable")},
    {1, StringKey("OSD.Enable")},
};

constexpr OsdOption kModeOptions[] = {
    {0, StringKey("OSD.OTHER.Mode1")},
    {1, StringKey("OSD.OTHER.Mode2")},
    {2, StringKey("OSD.OTHER.Mode3")},
};

constexpr OsdOption kSignalYuvRgbOptions[] = {
    {0, StringKey("OSD.SIGNALYUV")},
    {1, StringKey("OSD.SIGNALRGB")},
};

constexpr OsdOption kSignalYuvRgbAutoOptions[] = {
    {0, StringKey("OSD.SIGNALYUV")},
    {1, StringKey("OSD.SIGNALRGB")},
    {2, StringKey("OSD.SIGNALAUT")},
};

// These input codes belong to this list alone. DisplayPort is 3 here and 5 in the backup-input
// lists, HDMI is 4 here and 1 there, so a code from one must not be looked up in the other.
constexpr OsdOption kVeltrunkOutSelectOptions[] = {
    {0, StringKey("OSD.Off1")},
    {1, StringKey("OSD.OTHER.VeltrunkOutSelectAll")},
    {2, StringKey("OSD.INPUT.VELTRUNK")},
    {3, StringKey("OSD.INPUT.DISPLAYPORT")},
    {4, StringKey("OSD.INPUT.HDMI")},
    {5, StringKey("OSD.INPUT.DVI_D1")},
    {6, StringKey("OSD.INPUT.DVI_D2")},
};

// Codes count from Monday as 0, while the list shows Sunday first. The top row therefore yields 6
// and each later row its position minus one: Wednesday at position 3 yields 2.
constexpr OsdOption kPresentTimeDayOptions[] = {
    {6, StringKey("OSD.PRESENTTIME.SUN")},
    {0, StringKey("OSD.PRESENTTIME.MON")},
    {1, StringKey("OSD.PRESENTTIME.TUE")},
    {2, StringKey("OSD.PRESENTTIME.WED")},
    {3, StringKey("OSD.PRESENTTIME.THU")},
    {4, StringKey("OSD.PRESENTTIME.FRI")},
    {5, StringKey("OSD.PRESENTTIME.SAT")},
};

constexpr OsdOption kOsdLanguageOptions[] = {
    {0, StringKey("Language.English_UK")},
    {1, StringKey("Language.German")},
    {2, StringKey("Language.French")},
    {3, StringKey("Language.Italian")},
    {4, StringKey("Language.Spanish")},
    {5, StringKey("Language.English_US")},
    {6, StringKey("Language.Chinese")},
    {7, StringKey("Language.Japanese")},
    {8, StringKey("Language.Russian")},
};

constexpr OsdOption kPcInputModeOptions[] = {
    {0, StringKey("OSD.OTHER.PcInputMode_PC")},
    {1, StringKey("OSD.OTHER.PcInputMode_PCYPBPR")},
};

constexpr OsdOption kLevelOptions[] = {
    {0, StringKey("OSD.Off1")},
    {1, StringKey("OSD.LOW")},
    {2, StringKey("OSD.MID")},
    {3, StringKey("OSD.HIGH")},
};

// Drops the middle level but keeps High at 3, so position 2 yields 3 and a code names the same
// level as in the full list. A stored 2 has no row here.
constexpr OsdOption kLevelOptionsNoMid[] = {
    {0, StringKey("OSD.Off1")},
    {1, StringKey("OSD.LOW")},
    {3, StringKey("OSD.HIGH")},
};

// The backup-input lists, the Mirel ones included, share one numbering: 5 is DisplayPort and 6
// Veltrunk wherever they occur, and 7 is the first or only DVI input. Code 1 reads HDMI in lists
// with one HDMI row and HDMI1 in lists with several. A new list has to keep to these codes.
constexpr OsdOption kBackupInputOptions1[] = {
    {0, StringKey("OSD.Off1")},
    {1, StringKey("OSD.INPUT.HDMI")},
    {5, StringKey("OSD.INPUT.DISPLAYPORT")},
    {6, StringKey("OSD.INPUT.VELTRUNK")},
    {7, StringKey("OSD.INPUT.DVI_D1")},
    {8, StringKey("OSD.INPUT.DVI_D2")},
};

// The rows of list 1 followed by codes 9 to 12; families 1 and 2 use the two as their short and
// long list.
constexpr OsdOption kBackupInputOptions2[] = {
    {0, StringKey("OSD.Off1")},
    {1, StringKey("OSD.INPUT.HDMI")},
    {5, StringKey("OSD.INPUT.DISPLAYPORT")},
    {6, StringKey("OSD.INPUT.VELTRUNK")},
    {7, StringKey("OSD.INPUT.DVI_D1")},
    {8, StringKey("OSD.INPUT.DVI_D2")},
    {9, StringKey("OSD.INPUT.PC")},
    {10, StringKey("OSD.INPUT.Component")},
    {11, StringKey("OSD.INPUT.VIDEO")},
    {12, StringKey("OSD.INPUT.USBDisplay")},
};

// Serves as the short list of families 3, 6 and 11, so a change here reaches all three.
constexpr OsdOption kBackupInputOptions3[] = {
    {0, StringKey("OSD.Off1")},
    {1, StringKey("OSD.INPUT.HDMI1")},
    {2, StringKey("OSD.INPUT.HDMI2")},
    {7, StringKey("OSD.INPUT.DVI_D")},
};

constexpr OsdOption kBackupInputOptions4[] = {
    {0, StringKey("OSD.Off1")},
    {1, StringKey("OSD.INPUT.HDMI1")},
    {2, StringKey("OSD.INPUT.HDMI2")},
    {7, StringKey("OSD.INPUT.DVI_D")},
    {9, StringKey("OSD.INPUT.PC")},
    {10, StringKey("OSD.INPUT.Component")},
    {11, StringKey("OSD.INPUT.VIDEO")},
    {12, StringKey("OSD.INPUT.USBDisplay")},
};

// List 4 with SDI1 put in after HDMI2. Its code 15 stands between 2 and 7, so position 3 yields
// 15.
constexpr OsdOption kBackupInputOptions5[] = {
    {0, StringKey("OSD.Off1")},
    {1, StringKey("OSD.INPUT.HDMI1")},
    {2, StringKey("OSD.INPUT.HDMI2")},
    {15, StringKey("OSD.INPUT.SDI1")},
    {7, StringKey("OSD.INPUT.DVI_D")},
    {9, StringKey("OSD.INPUT.PC")},
    {10, StringKey("OSD.INPUT.Component")},
    {11, StringKey("OSD.INPUT.VIDEO")},
    {12, StringKey("OSD.INPUT.USBDisplay")},
};

constexpr OsdOption kBackupInputOptions6[] = {
    {0, StringKey("OSD.Off1")},
    {1, StringKey("OSD.INPUT.HDMI1")},
    {2, StringKey("OSD.INPUT.HDMI2")},
    {6, StringKey("OSD.INPUT.VELTRUNK")},
    {7, StringKey("OSD.INPUT.DVI_D")},
};

constexpr OsdOption kBackupInputOptions7[] = {
    {0, StringKey("OSD.Off1")},
    {1, StringKey("OSD.INPUT.HDMI1")},
    {2, StringKey("OSD.INPUT.HDMI2")},
    {6, StringKey("OSD.INPUT.VELTRUNK")},
    {7, StringKey("OSD.INPUT.DVI_D")},
    {9, StringKey("OSD.INPUT.PC")},
    {10, StringKey("OSD.INPUT.Component")},
    {11, StringKey("OSD.INPUT.VIDEO")},
    {12, StringKey("OSD.INPUT.USBDisplay")},
};

// QN1 comes right after Off, so position 1 yields 16 and HDMI1 at position 2 yields 1.
constexpr OsdOption kBackupInputOptions8[] = {
    {0, StringKey("OSD.Off1")},
    {16, StringKey("OSD.INPUT.QN1")},
    {1, StringKey("OSD.INPUT.HDMI1")},
    {2, StringKey("OSD.INPUT.HDMI2")},
    {7, StringKey("OSD.INPUT.DVI_D")},
};

constexpr OsdOption kBackupInputOptions9[] = {
    {0, StringKey("OSD.Off1")},
    {16, StringKey("OSD.INPUT.QN1")},
    {1, StringKey("OSD.INPUT.HDMI1")},
    {2, StringKey("OSD.INPUT.HDMI2")},
    {7, StringKey("OSD.INPUT.DVI_D")},
    {9, StringKey("OSD.INPUT.PC")},
    {10, StringKey("OSD.INPUT.Component")},
    {11, StringKey("OSD.INPUT.VIDEO")},
    {12, StringKey("OSD.INPUT.USBDisplay")},
};

// Differs from list 7 in two rows: Component (10) is left out and a second USB display (13) is
// added at the end. Its short partner is list 3, so family 11 offers Veltrunk in the long list
// only.
constexpr OsdOption kBackupInputOptions10[] = {
    {0, StringKey("OSD.Off1")},
    {1, StringKey("OSD.INPUT.HDMI1")},
    {2, StringKey("OSD.INPUT.HDMI2")},
    {6, StringKey("OSD.INPUT.VELTRUNK")},
    {7, StringKey("OSD.INPUT.DVI_D")},
    {9, StringKey("OSD.INPUT.PC")},
    {11, StringKey("OSD.INPUT.VIDEO")},
    {12, StringKey("OSD.INPUT.USBDisplay")},
    {13, StringKey("OSD.INPUT.USBDisplay2")},
};

constexpr OsdOption kBackupInputOptions11[] = {
    {0, StringKey("OSD.Off1")},
    {1, StringKey("OSD.INPUT.HDMI1")},
    {2, StringKey("OSD.INPUT.HDMI2")},
};

constexpr OsdOption kBackupInputOptions12[] = {
    {0, StringKey("OSD.Off1")},
    {1, StringKey("OSD.INPUT.HDMI1")},
    {2, StringKey("OSD.INPUT.HDMI2")},
    {7, StringKey("OSD.INPUT.DVI_D")},
    {9, StringKey("OSD.INPUT.PC")},
    {12, StringKey("OSD.INPUT.USBDisplay")},
};

constexpr OsdOption kBackupInputOptions13[] = {
    {0, StringKey("OSD.Off1")},
    {1, StringKey("OSD.INPUT.HDMI1")},
    {2, StringKey("OSD.INPUT.HDMI2")},
    {5, StringKey("OSD.INPUT.DISPLAYPORT")},
    {7, StringKey("OSD.INPUT.DVI_D")},
    {17, StringKey("OSD.INPUT.SLOT")},
};

// Holds the rows of list 13, its short partner, and adds 6, 9 and 12. The slot input, code 17,
// stands ahead of 9 and 12.
constexpr OsdOption kBackupInputOptions14[] = {
    {0, StringKey("OSD.Off1")},
    {1, StringKey("OSD.INPUT.HDMI1")},
    {2, StringKey("OSD.INPUT.HDMI2")},
    {5, StringKey("OSD.INPUT.DISPLAYPORT")},
    {6, StringKey("OSD.INPUT.VELTRUNK")},
    {7, StringKey("OSD.INPUT.DVI_D")},
    {17, StringKey("OSD.INPUT.SLOT")},
    {9, StringKey("OSD.INPUT.PC")},
    {12, StringKey("OSD.INPUT.USBDisplay")},
};

constexpr OsdOption kBackupInputOptions15[] = {
    {0, StringKey("OSD.Off1")},
    {1, StringKey("OSD.INPUT.HDMI")},
    {5, StringKey("OSD.INPUT.DISPLAYPORT")},
    {6, StringKey("OSD.INPUT.VELTRUNK")},
    {7, StringKey("OSD.INPUT.DVI_D1")},
    {8, StringKey("OSD.INPUT.DVI_D2")},
    {9, StringKey("OSD.INPUT.PC")},
    {12, StringKey("OSD.INPUT.USBDisplay")},
};

constexpr OsdOption kBackupInputOptions16[] = {
    {0, StringKey("OSD.Off1")},
    {1, StringKey("OSD.INPUT.HDMI1")},
    {2, StringKey("OSD.INPUT.HDMI2")},
    {5, StringKey("OSD.INPUT.DISPLAYPORT")},
    {6, StringKey("OSD.INPUT.VELTRUNK")},
    {7, StringKey("OSD.INPUT.DVI_D")},
    {17, StringKey("OSD.INPUT.SLOT")},
    {12, StringKey("OSD.INPUT.USBDisplay")},
};

// Here the higher number is the shorter list: list 18 has these rows without codes 9 and 12, and
// family 17 uses 18 as its short and 17 as its long list.
constexpr OsdOption kBackupInputOptions17[] = {
    {0, StringKey("OSD.Off1")},
    {1, StringKey("OSD.INPUT.HDMI1")},
    {2, StringKey("OSD.INPUT.HDMI2")},
    {3, StringKey("OSD.INPUT.HDMI3")},
    {4, StringKey("OSD.INPUT.USB_typeC")},
    {17, StringKey("OSD.INPUT.SLOT")},
    {9, StringKey("OSD.INPUT.PC")},
    {12, StringKey("OSD.INPUT.USBDisplay")},
};

constexpr OsdOption kBackupInputOptions18[] = {
    {0, StringKey("OSD.Off1")},
    {1, StringKey("OSD.INPUT.HDMI1")},
    {2, StringKey("OSD.INPUT.HDMI2")},
    {3, StringKey("OSD.INPUT.HDMI3")},
    {4, StringKey("OSD.INPUT.USB_typeC")},
    {17, StringKey("OSD.INPUT.SLOT")},
};

// List 1 without DisplayPort; the next one is list 2 without it. The codes of the remaining rows
// are the same.
constexpr OsdOption kMirelBackupInputOptions1[] = {
    {0, StringKey("OSD.Off1")},
    {1, StringKey("OSD.INPUT.HDMI")},
    {6, StringKey("OSD.INPUT.VELTRUNK")},
    {7, StringKey("OSD.INPUT.DVI_D1")},
    {8, StringKey("OSD.INPUT.DVI_D2")},
};

constexpr OsdOption kMirelBackupInputOptions2[] = {
    {0, StringKey("OSD.Off1")},
    {1, StringKey("OSD.INPUT.HDMI")},
    {6, StringKey("OSD.INPUT.VELTRUNK")},
    {7, StringKey("OSD.INPUT.DVI_D1")},
    {8, StringKey("OSD.INPUT.DVI_D2")},
    {9, StringKey("OSD.INPUT.PC")},
    {10, StringKey("OSD.INPUT.Component")},
    {11, StringKey("OSD.INPUT.VIDEO")},
    {12, StringKey("OSD.INPUT.USBDisplay")},
};

// Index n - 1 holds list n, and both BackupInputOptions and the family rows below count on that,
// so a new list belongs at the end. The size is written out: raising it without adding an entry
// would still compile and leave an empty table in the gap.
constexpr std::array<OsdOptionTable, 18> kBackupInputLists{
    OsdOptionTable(kBackupInputOptions1),
    OsdOptionTable(kBackupInputOptions2),
    OsdOptionTable(kBackupInputOptions3),
    OsdOptionTable(kBackupInputOptions4),
    OsdOptionTable(kBackupInputOptions5),
    OsdOptionTable(kBackupInputOptions6),
    OsdOptionTable(kBackupInputOptions7),
    OsdOptionTable(kBackupInputOptions8),
    OsdOptionTable(kBackupInputOptions9),
    OsdOptionTable(kBackupInputOptions10),
    OsdOptionTable(kBackupInputOptions11),
    OsdOptionTable(kBackupInputOptions12),
    OsdOptionTable(kBackupInputOptions13),
    OsdOptionTable(kBackupInputOptions14),
    OsdOptionTable(kBackupInputOptions15),
    OsdOptionTable(kBackupInputOptions16),
    OsdOptionTable(kBackupInputOptions17),
    OsdOptionTable(kBackupInputOptions18),
};

}  // namespace

namespace OsdOptions {

// The extern declarations in the header give these const spans external linkage; without them they
// would be visible in this file only.
const OsdOptionTable BackupInputModeOptions(kBackupInputModeOptions);
const OsdOptionTable BackupInputModeOnOffOptions(kBackupInputModeOnOffOptions);
const OsdOptionTable BackupChangingModeOptions(kBackupChangingModeOptions);
const OsdOptionTable EcoModeCustomOptions(kEcoModeCustomOptions);
const OsdOptionTable OnOffOptions(kOnOffOptions);
const OsdOptionTable EnableDisableOptions(kEnableDisableOptions);
const OsdOptionTable ModeOptions(kModeOptions);
const OsdOptionTable SignalYuvRgbOptions(kSignalYuvRgbOptions);
const OsdOptionTable SignalYuvRgbAutoOptions(kSignalYuvRgbAutoOptions);
const OsdOptionTable VeltrunkOutSelectOptions(kVeltrunkOutSelectOptions);
const OsdOptionTable PresentTimeDayOptions(kPresentTimeDayOptions);
const OsdOptionTable OsdLanguageOptions(kOsdLanguageOptions);
const OsdOptionTable PcInputModeOptions(kPcInputModeOptions);
const OsdOptionTable LevelOptions(kLevelOptions);
const OsdOptionTable LevelOptionsNoMid(kLevelOptionsNoMid);
const OsdOptionTable MirelBackupInputOptions1(kMirelBackupInputOptions1);
const OsdOptionTable MirelBackupInputOptions2(kMirelBackupInputOptions2);

OsdOptionTable BackupInputOptions(int number)
{
    // The range is checked on the signed number, before the cast. A 0 let through would turn into
    // the largest size_t, while valid numbers map 1 to index 0 and 18 to index 17.
    if (number < 1 || number > static_cast<int>(kBackupInputLists.size())) {
        return {};
    }
    return kBackupInputLists[static_cast<size_t>(number - 1)];
}

// The rows repeat each table under its name, and nothing ties them to the definitions above, so a
// new table stays out of the checks until it gets a row here too.
std::span<const NamedTable> AllTables()
{
    // Built once, on the first call, and kept until the program ends, which keeps the returned
    // span valid for the caller.
    static const NamedTable tables[] = {
        {"BackupInputModeOptions", OsdOptionTable(kBackupInputModeOptions)},
        {"BackupInputModeOnOffOptions", OsdOptionTable(kBackupInputModeOnOffOptions)},
        {"BackupChangingModeOptions", OsdOptionTable(kBackupChangingModeOptions)},
        {"EcoModeCustomOptions", OsdOptionTable(kEcoModeCustomOptions)},
        {"OnOffOptions", OsdOptionTable(kOnOffOptions)},
        {"EnableDisableOptions", OsdOptionTable(kEnableDisableOptions)},
        {"ModeOptions", OsdOptionTable(kModeOptions)},
        {"SignalYuvRgbOptions", OsdOptionTable(kSignalYuvRgbOptions)},
        {"SignalYuvRgbAutoOptions", OsdOptionTable(kSignalYuvRgbAutoOptions)},
        {"VeltrunkOutSelectOptions", OsdOptionTable(kVeltrunkOutSelectOptions)},
        {"PresentTimeDayOptions", OsdOptionTable(kPresentTimeDayOptions)},
        {"OsdLanguageOptions", OsdOptionTable(kOsdLanguageOptions)},
        {"PcInputModeOptions", OsdOptionTable(kPcInputModeOptions)},
        {"LevelOptions", OsdOptionTable(kLevelOptions)},
        {"LevelOptionsNoMid", OsdOptionTable(kLevelOptionsNoMid)},
        {"BackupInputOptions1", OsdOptionTable(kBackupInputOptions1)},
        {"BackupInputOptions2", OsdOptionTable(kBackupInputOptions2)},
        {"BackupInputOptions3", OsdOptionTable(kBackupInputOptions3)},
        {"BackupInputOptions4", OsdOptionTable(kBackupInputOptions4)},
        {"BackupInputOptions5", OsdOptionTable(kBackupInputOptions5)},
        {"BackupInputOptions6", OsdOptionTable(kBackupInputOptions6)},
        {"BackupInputOptions7", OsdOptionTable(kBackupInputOptions7)},
        {"BackupInputOptions8", OsdOptionTable(kBackupInputOptions8)},
        {"BackupInputOptions9", OsdOptionTable(kBackupInputOptions9)},
        {"BackupInputOptions10", OsdOptionTable(kBackupInputOptions10)},
        {"BackupInputOptions11", OsdOptionTable(kBackupInputOptions11)},
        {"BackupInputOptions12", OsdOptionTable(kBackupInputOptions12)},
        {"BackupInputOptions13", OsdOptionTable(kBackupInputOptions13)},
        {"BackupInputOptions14", OsdOptionTable(kBackupInputOptions14)},
        {"BackupInputOptions15", OsdOptionTable(kBackupInputOptions15)},
        {"BackupInputOptions16", OsdOptionTable(kBackupInputOptions16)},
        {"BackupInputOptions17", OsdOptionTable(kBackupInputOptions17)},
        {"BackupInputOptions18", OsdOptionTable(kBackupInputOptions18)},
        {"MirelBackupInputOptions1", OsdOptionTable(kMirelBackupInputOptions1)},
        {"MirelBackupInputOptions2", OsdOptionTable(kMirelBackupInputOptions2)},
    };
    return tables;
}

}  // namespace OsdOptions

// Finds the row of the family and resolves both of its numbers through BackupInputOptions. Family
// 11, for example, gives list 3 as the short and list 10 as the long one.
BackupInputLists GetBackupInputLists(int inputFamily)
{
    // Input family -> numbers of its short and long list.
    struct Row {
        int family;
        int shortList;
        int longList;
    };
    // In each row the codes of the short list all occur in the long list too, so an input chosen
    // from the short list still has a row in the long one; a new family should keep that. Families
    // 5 and 8 to 10 have no row and get the empty result.
    static constexpr Row kRows[] = {{1, 1, 2},   {2, 1, 2},   {3, 3, 4},    {4, 6, 7},    {6, 3, 5},
                                    {7, 8, 9},   {11, 3, 10}, {12, 11, 12}, {13, 13, 14}, {14, 13, 14},
                                    {15, 1, 15}, {16, 13, 16}, {17, 18, 17}};
    for (const Row& row : kRows) {
        if (row.family == inputFamily) {
            return {OsdOptions::BackupInputOptions(row.shortList), OsdOptions::BackupInputOptions(row.longList)};
        }
    }
    // Two empty spans: FillComboFromTable then leaves a combo without rows and returns -1.
    return {};
}

const MirelOptionTableSet& MirelOptionTables()
{
    // The members are filled by position and all have the same type, so two swapped entries would
    // compile and show the wrong list. OnOffOptions stands twice, first for onOff and then for
    // extendedStandby.
    static const MirelOptionTableSet tables{
        OsdOptions::BackupInputModeOptions,   OsdOptions::MirelBackupInputOptions1,
        OsdOptions::MirelBackupInputOptions2, OsdOptions::BackupChangingModeOptions,
        OsdOptions::EcoModeCustomOptions,     OsdOptions::OnOffOptions,
        OsdOptions::OnOffOptions,             OsdOptions::EnableDisableOptions,
        OsdOptions::SignalYuvRgbOptions,      OsdOptions::VeltrunkOutSelectOptions,
        OsdOptions::OsdLanguageOptions,
    };
    return tables;
}
