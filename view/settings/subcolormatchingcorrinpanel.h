#pragma once
// The colour-matching page of the second-generation models of settings group 4 (model types 5 to
// 31). It edits the colour-management function of the current input and picture mode, the
// six-colour hue, saturation and value (or, on model types 20 to 27, the twelve colour axes), and
// the display's own colour-matching values with the test pattern the display shows meanwhile.
//
// Two layouts: 408 (model types 20 to 27) puts both grids under one "Color Management" group and
// has no test pattern, transfer or "Enable Editing" boxes; 385 (every other type of the group)
// has the six-colour group and the colour-matching group. Under each colour column a reset
// button writes the colour's index into a hidden trigger edit, so that the reset reaches the
// edit copy through the same delayed change path as a typed value.

#include "view/settings/settingspagebase.h"

#include <array>
#include <functional>
#include <optional>

class CEditEx;
class CPellarDisplayDevice;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;

class CSubColorMatchingCorrinPanel : public CSettingsPageBase {
    Q_OBJECT

public:
    static constexpr int kStandardTemplateId = 385;
    static constexpr int kTwelveSegmentTemplateId = 408;

    static constexpr int kFunctionComboId = 1400;
    static constexpr int kTestPatternComboId = 1401;
    static constexpr int kTransferId = 1500;
    static constexpr int kSixSegmentEnableId = 1515;
    static constexpr int kColorMatchingEnableId = 1516;
    static constexpr int kHsvGroupId = 1463;
    static constexpr int kColorMatchingGroupId = 1464;

    // Edit ids by colour (0 red, 1 green, 2 blue, 3 cyan, 4 magenta, 5 yellow) and row: hue,
    // saturation, value in the upper grid; R, G, B in the lower one. Each spin is the id + 1.
    static constexpr std::array<std::array<int, 3>, 6> kHsvEditIds{
        {{1279, 1283, 1285}, {1281, 1287, 1289}, {1291, 1293, 1295}, {1297, 1299, 1301}, {1303, 1305, 1307},
         {1309, 1311, 1313}}};
    static constexpr std::array<std::array<int, 3>, 6> kColorMatchingEditIds{
        {{1323, 1325, 1327}, {1329, 1331, 1333}, {1335, 1337, 1339}, {1341, 1343, 1345}, {1347, 1349, 1351},
         {1353, 1355, 1357}}};
    // The reset buttons of reset index 1 to 12 (upper grid red..yellow, then the lower grid).
    static constexpr std::array<int, 12> kResetButtonIds{1362, 1363, 1364, 1365, 1366, 1368,
                                                         1367, 1369, 1370, 1371, 1372, 1373};
    static constexpr std::array<int, 12> kTriggerEditIds{1359, 1361, 1375, 1383, 1385, 1387,
                                                         1377, 1379, 1381, 1389, 1391, 1393};
    static constexpr std::array<int, 12> kTriggerSpinIds{1360, 1374, 1376, 1384, 1386, 1388,
                                                         1378, 1380, 1382, 1390, 1392, 1394};

    // 408 on the models with twelve colour axes, else 385.
    static int TemplateForModel();

    CSubColorMatchingCorrinPanel(IDisplayCommands& commands, int pageCode, CDialogBase* owner);
    ~CSubColorMatchingCorrinPanel() override;

    void UpdateFromDevice() override;
    int ReloadPageData() override { return ReloadCurrentDisplay(PageValues::ColorMatching); }
    // The sub-control panel's tab rule asks for the selected test pattern.
    int GetColorMatchingFunction() const override { return GetSelectedTestPattern(); }

    // The selected test pattern's code (0 off, 1-6 red..yellow); -1 when nothing is selected
    // (always in the twelve-segment layout, which has no test pattern).
    int GetSelectedTestPattern() const;
    // The function combo's selected code (0 off, 1 six-segment, 2 twelve-segment), -1 without one.
    int GetSelectedFunction() const;

    bool IsTwelveSegmentLayout() const { return TemplateId() == kTwelveSegmentTemplateId; }
    bool IsSixSegmentEditingEnabled() const { return m_sixSegmentEditing; }
    bool IsColorMatchingEditingEnabled() const { return m_colorMatchingEditing; }
    bool IsTestPatternShown() const { return m_testPatternShown; }

    CPellarDisplayDevice& EditCopy() const;

    // Handlers (reached from the controls' signals).
    void OnFunctionChanged();
    void OnTestPatternChanged();
    void OnResetColor(int buttonId);
    void OnMultiTransfer();
    void OnEnableEditingClicked();

protected:
    bool OnInitDialog() override;

private:
    void BuildControls();
    // One grid of six colour columns (column label, three edits with spins, reset button) from
    // row first on.
    void BuildGrid(QGridLayout* grid, QWidget* box, int first, const std::array<int, 3>& rowLabels,
                           const std::array<int, 6>& columnLabels, const std::array<std::array<int, 3>, 6>& editIds,
                           const std::array<int, 6>& resetIds, bool halfColumnOffset);
    void BindEdits();
    void InitStandardLayout();
    void InitTwelveSegmentLayout();
    void SetGroupTitle(int id, const char* key);
    void SetupEdits();
    void FillFunctionCombo();
    void FillTestPatternCombo();
    using EditIdGrid = std::array<std::array<int, 3>, 6>;
    // Reads component k of colour or axis c (the combos' getters ignore both).
    using ComponentReader = std::function<std::optional<int>(const CPellarDisplayDevice&, int c, int k)>;
    void ShowCombo(const CPellarDisplayDevice& current, const QWidget* focus, int id, ComponentReader read);
    void ShowGrid(const CPellarDisplayDevice& current, const QWidget* focus, const EditIdGrid& ids,
                  ComponentReader read);
    void ShowSixSegmentValues(const CPellarDisplayDevice& current);
    void ShowColorMatchingValues(const CPellarDisplayDevice& current);
    void ShowTwelveSegmentValues(const CPellarDisplayDevice& current);
    void UpdateGroupEnabling();
    void ReportTestPattern();
    void ReadCheckBoxes();
    void SetChecked(int id, bool checked);
    void EnableHsvGroup(bool enable);
    void EnableColorMatchingGroup(bool enable);
    // The change callback of the 48 edits: a typed value (or a reset index) into a settings
    // object and the edit copy, then ApplyEditedSettings. No operation-log line.
    void OnEditValueChanged(ControlBinding* binding, CEditEx* edit);
    void ResetColorByIndex(CPellarDisplayDevice& device, int index) const;

    bool m_sixSegmentEditing = false;
    bool m_colorMatchingEditing = false;
    bool m_testPatternShown = false;
};
