#pragma once
// Page 1 of the adjustment wizard: the user moves displays from the connected displays into the
// displays to adjust, may light the chosen connected displays white to find them on the wall,
// and may open the latest adjustment's result. Next checks the choice (count, picture mode,
// input, light-signal identification, long-life mode) and hands the list to the adjustment.

#include "view/autoadjust/autoadjustpagesupport.h"
#include "view/autoadjust/wizardpanel.h"

#include <functional>
#include <vector>

class CAutoAdjustment;
class CDisplayDevice;
class QCheckBox;
class QListWidget;

class CAutoAdjustDisplaySelectionPanel : public CWizardPanel {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 346;
    static constexpr int kConnectedId = 1342;
    static constexpr int kAdjustedId = 1346;
    static constexpr int kAddAllId = 1343;
    static constexpr int kAddId = 1035;
    static constexpr int kDelId = 1036;
    static constexpr int kTestPatternId = 1385;
    static constexpr int kLatestResultId = 1344;

    CAutoAdjustDisplaySelectionPanel(int step, CAutoAdjustment* adjustment, CDialogBase* parent);
    ~CAutoAdjustDisplaySelectionPanel() override;
    int GetDialogId() const override { return kTemplateId; }

    ConnectMessageBox messageBox = DefaultConnectMessageBox();
    // Shows the result dialog for the displays (tests replace it).
    std::function<void(QWidget* owner, CAutoAdjustment* adjustment, const std::vector<CDisplayDevice*>& displays)>
        runResultDialog;

    QListWidget* Connected() const { return m_connected; }
    QListWidget* Adjusted() const { return m_adjusted; }
    const std::vector<CDisplayDevice*>& PatternDisplays() const { return m_patternDisplays; }

    // Handlers (also driven by tests as a user's action would).
    void OnConnectedSelChange();
    void OnAdjustedSelChange();
    void OnAddAll();
    void OnAdd();
    void OnDelete();
    void OnTestPattern();
    void OnLatestResult();
    void UpdateNextState();
    void ShowSelectionTestPattern(bool on, std::vector<CDisplayDevice*> displays,
                                  const std::vector<CDisplayDevice*>* previous);

    void OnWizardEnter(bool& consent) override;
    void OnWizardNext(bool& consent) override;
    void OnWizardBack(bool& consent) override;

protected:
    bool OnInitDialog() override;

private:
    void AddDisplay(QListWidget* list, CDisplayDevice* device);
    bool IsAdjusted(CDisplayDevice* device) const;
    std::vector<CDisplayDevice*> AdjustedDisplays() const;
    void SwitchPatternOff();
    void Warn(const char* key);

    int m_testPattern = 0;
    CAutoAdjustment* m_adjustment;
    std::vector<CDisplayDevice*> m_patternDisplays;
    QListWidget* m_connected;
    QListWidget* m_adjusted;
    QCheckBox* m_testPatternBox;
};

// Selected items' display pointers of a display list, in item order.
void GetSelectedItemData(const QListWidget* list, std::vector<CDisplayDevice*>& displays);
// Lights (pattern 2, on) or darkens (pattern 1) one display when it accepts test patterns and
// shows another pattern; records the pattern and level 1.0. Failures are not reported.
void SetSelectionPattern(CDisplayDevice* device, bool on, int pattern);
