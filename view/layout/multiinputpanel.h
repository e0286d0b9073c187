#pragma once
// The multi-input page of the layout dialog: how a display splits its screen between inputs
// (four inputs, picture in picture, picture by picture), the input of each sub-window and the
// sound source, with a 16:9 preview of the sub-windows. Apply sends the settings to every checked
// display.

#include "model/multiinputinfo.h"
#include "view/common/panelbase.h"

#include <array>
#include <optional>
#include <vector>

class CMultiInputArea;
class QComboBox;
class QLabel;

// The values a multi-input job sends, taken from the page before the job starts.
struct MultiInputChoice {
    int type = 0;
    int sound = 0;
    std::array<int, 4> sources = {-1, -1, -1, -1};
};

class CMultiInputPanel : public CPanelBase {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 407;
    static constexpr int kModeLabelId = 1547;
    static constexpr int kSoundLabelId = 1548;
    static constexpr int kModeId = 1549;
    static constexpr int kSoundId = 1550;
    static constexpr int kAreaIds[4] = {1543, 1544, 1545, 1546};
    static constexpr int kInputIds[4] = {1538, 1539, 1540, 1541};

    explicit CMultiInputPanel(CDialogBase* owner);
    ~CMultiInputPanel() override;

    // The entries of the input combos for the current model (input code per entry).
    static std::vector<std::pair<const char*, int>> InputEntries();
    // The sound entries of a mode after Off.
    static std::vector<std::pair<const char*, int>> SoundEntries(int mode);

    // Selects the current display's stored settings in the lists (no rebuild of the sound list).
    void ReloadFromCurrentDisplay();
    MultiInputChoice Choice() const;
    // Sends the choice to every checked display; 0, or -1 when any refused. Any thread.
    static int ApplyMultiInputJob(const MultiInputChoice& choice);

    // The mode combo's handler (also run by tests).
    void OnModeChanged();
    QRect PreviewRect() const { return m_preview; }

protected:
    bool OnInitDialog() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void FillSoundCombo();
    void SelectFrom(const std::optional<MultiInputInfo>& info);
    void UpdateEnables();
    void ArrangePreview();
    static std::optional<MultiInputInfo> CurrentInfo();

    QLabel* m_modeLabel = nullptr;
    QLabel* m_soundLabel = nullptr;
    QComboBox* m_mode = nullptr;
    QComboBox* m_sound = nullptr;
    std::array<CMultiInputArea*, 4> m_areas{};
    std::array<QComboBox*, 4> m_inputs{};
    QRect m_preview;
};
