#pragma once
// A settings page until the real page of its kind exists: it keeps the page code, an edit flag,
// the remote page's re-cache flag and the colour-matching page's selected pattern, and tells the
// sub-control panel about the pattern as the real page does.

#include "view/subpanelbase.h"

class QLabel;

class CSubPageStandIn : public CSubPanelBase {
    Q_OBJECT

public:
    enum class Kind { Picture, Other, ColorMatching, Remote, Calibration };

    CSubPageStandIn(Kind kind, int pageCode, int templateId, std::string titleKey, CDialogBase* owner);
    ~CSubPageStandIn() override;

    Kind PageKind() const { return m_kind; }

    int GetPageCode() const override { return m_pageCode; }
    CDisplayDevice* GetEditDevice() const override;
    bool HasEditData() const override { return m_edited; }
    void ClearEditData() override;
    void UpdateFromDevice() override;
    bool TakeReCacheFlag() override;
    int GetColorMatchingFunction() const override;

    // What the real pages do on their own.
    void MarkEdited() { m_edited = true; }
    void SetReCacheFlag() { m_reCache = true; }
    // Selects a colour-matching pattern (0 off) and relays WM_COLORMATCH_PATTERN_ON or _OFF
    // through the owner.
    void SelectColorMatchingPattern(int pattern);

    int UpdateCount() const { return m_updates; }
    int ClearCount() const { return m_clears; }

private:
    Kind m_kind;
    int m_pageCode;
    bool m_edited = false;
    bool m_reCache = false;
    int m_pattern = 0;
    int m_updates = 0;
    int m_clears = 0;
    QLabel* m_text;
};
