#pragma once
// A settings page of the sub-control panel: its page code, its edit copy of the current display,
// and the reads that fill it. The sub-control panel shows one page at a time; a page reaches the
// main control panel only through the sub-control panel (WM_SUBPAGE_EDITED with the message to
// pass on).

#include "view/common/panelbase.h"

#include <string>

class CDisplayDevice;

class CSubPanelBase : public CPanelBase {
    Q_OBJECT

public:
    CSubPanelBase(int templateId, std::string titleKey, CDialogBase* owner);
    ~CSubPanelBase() override;

    virtual int GetPageCode() const { return -1; }
    virtual CDisplayDevice* GetEditDevice() const { return nullptr; }
    virtual bool HasEditData() const { return false; }
    virtual void ClearEditData() {}
    virtual void UpdateFromDevice() {}
    virtual bool IsPageDataIncomplete() const { return false; }
    virtual int RefreshPageData() { return 0; }
    // After an undo or redo, on the job's worker thread: asks the current display again for the
    // values this page shows that the device already holds, so that the page shows what the
    // display holds now. 1 when something was read.
    virtual int ReloadPageData() { return 0; }

    // The remote-control page's flag: set after commands that may have changed display
    // settings. Returns it and clears it.
    virtual bool TakeReCacheFlag() { return false; }
    // The colour-matching page: the selected colour-matching function or test pattern (0 off),
    // -1 for pages without one.
    virtual int GetColorMatchingFunction() const { return -1; }

    const std::string& TitleKey() const { return m_titleKey; }

protected:
    enum class PageValues { Picture, Other, ColorMatching };
    // Asks the current display again for the values of that kind it has answered before; 1 when
    // something was read, 0 without a current display.
    static int ReloadCurrentDisplay(PageValues values);

private:
    std::string m_titleKey;
};
