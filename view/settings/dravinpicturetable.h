#pragma once
// What makes the first-generation picture page the picture page of model types 33 and 34
// (layout 404, page code 100): a backlight row, tint shown as hue from -50 to +50, a tint list
// (cool, normal, warm, custom) in place of the colour temperatures, its own gamma list, sharpness
// 0 to 20, white-balance offsets shown from -128 to +127 (model type 34; hidden on 33), and the
// white balance editable only while the tint is custom.
//
// The page keeps its own controls, handlers and refresh; it hands the steps below the page itself
// (a settings page with the control ids of layout 323) at the points named on each step. Every
// step reads the current display and the page's edit copy only on the user-interface thread.

#include "view/settings/osdoptiontables.h"

#include <array>
#include <optional>

class CDisplayDevice;
class CEditEx;
class CSettingsPageBase;
class QWidget;

class CDravinPictureTable {
public:
    static constexpr int kTemplateId = 404;
    static constexpr int kPageCode = 100;

    // The backlight row (first on the page).
    static constexpr int kBacklightLabelId = 1152;
    static constexpr int kBacklightEditId = 1153;
    static constexpr int kBacklightSpinId = 1154;
    // Controls of the picture page this table changes.
    static constexpr int kSharpnessEditId = 1159;
    static constexpr int kSharpnessSpinId = 1160;
    static constexpr int kTintLabelId = 1111;
    static constexpr int kTintEditId = 1037;
    static constexpr int kTintSpinId = 1110;
    static constexpr int kColorTemperatureLabelId = 1115;
    static constexpr int kColorTemperatureListId = 1177;
    static constexpr int kGammaListId = 1249;
    static constexpr int kWhiteBalanceGroupId = 1126;
    static constexpr int kWhiteBalanceNoteId = 1268;
    static constexpr int kEnableEditingId = 1516;
    static constexpr int kRetouchId = 1418;
    // Gain edits with their spins, then offset edits with their spins (R, G, B).
    static constexpr std::array<int, 3> kGainEditIds{1256, 1258, 1260};
    static constexpr std::array<int, 3> kOffsetEditIds{1262, 1264, 1266};
    static constexpr std::array<int, 3> kOffsetLabelIds{1253, 1254, 1255};
    // Layout 404 has no black level, no note and check box, no local-dimming group.
    static constexpr std::array<int, 8> kHiddenIds{1109, 1036, 1108, 1268, 1516, 1395, 1396, 1397};
    static constexpr int kLocalDimmingTransferId = 1362;

    // The tint codes kept in the colour-temperature value of the picture setting.
    static constexpr int kTintCustom = 9;
    static constexpr int kTintCool = 10;
    static constexpr int kTintNormal = 11;
    static constexpr int kTintWarm = 12;

    static OsdOptionTable TintTable();
    static OsdOptionTable GammaTable();

    // Shown and stored values: hue = tint - 50, offset = stored - 128.
    static float ShowTint(int stored) { return static_cast<float>(stored - 50); }
    static int ReadTint(float shown) { return static_cast<int>(shown) + 50; }
    static float ShowOffset(int stored) { return static_cast<float>(stored - 128); }
    static int ReadOffset(float shown) { return static_cast<int>(shown) + 128; }

    // Only model type 34 shows and changes the offsets.
    static bool HasOffsets(int modelType) { return modelType == 34; }
    // A first-generation display whose current tint is custom (code 9).
    static bool IsCustomTint(const CDisplayDevice* display);
    // A typed backlight that may be stored (0 to 100), none for any other.
    static std::optional<int> AcceptedBacklight(int typed);

    // Creates the backlight label, edit and spin as children of parent, with their ids, for the
    // page's layout to place first; the edit is returned. Call from the page's constructor.
    static CEditEx* CreateBacklightRow(CSettingsPageBase& page, QWidget* parent);

    // After the page's own OnInitDialog: the backlight row, sharpness 0-20 without the snap, tint
    // as hue, the tint and gamma lists, offsets per model, the controls layout 404 lacks hidden.
    static void InitDialog(CSettingsPageBase& page);
    // After the page's own white-balance refresh: the custom-tint title, the gains, offsets
    // (model 34 only) and Retouch enabled exactly while the tint is custom.
    static void RefreshWhiteBalance(CSettingsPageBase& page);
    // After the page's own refresh: the backlight, and the sharpness off for PC and DVI.
    static void UpdateFromDevice(CSettingsPageBase& page);
    // The backlight edit's change callback.
    static void OnBacklightChanged(CSettingsPageBase& page, CEditEx& edit);

    // The page-data queries of the current display's picture values (false or 0 without one):
    // values still unknown; the unknown ones read (1 when read); all read again (1 when read).
    static bool IsPageDataIncomplete();
    static int RefreshPageData();
    static int ReloadPageData();
};
