#pragma once
// Page 5 of the adjustment wizard: the automatic camera set-up (exposure, white balance, image
// size, autofocus, then a test shot) or the camera set by hand, and a preview of a test shot. The
// camera work runs on one worker of the page at a time; the worker asks the page to show and
// change the test picture and to take the test shot with calls that the page runs on the user
// interface thread while the worker waits. The page refuses to close while its worker runs.

#include "view/autoadjust/wizardpanel.h"

#include <QImage>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class CAutoAdjustment;
class CColorPanelWindowHelper;
class CComboEx;
class QCheckBox;
class QComboBox;
class QLabel;

// Page messages (WM_USER = 0x400): posted by the worker at its end.
inline constexpr uint32_t WM_CAMSETUP_DONE = 0x401;

class CAutoAdjustCameraSetup : public CWizardPanel {
    Q_OBJECT

public:
    static constexpr int kTemplateId = 361;
    static constexpr int kAutoSetupId = 1141;
    static constexpr int kManualId = 1365;
    static constexpr int kWhiteBalanceId = 1370;
    static constexpr int kShutterId = 1351;
    static constexpr int kIsoId = 1352;
    static constexpr int kFNumberId = 1353;
    static constexpr int kPreviewAreaId = 1371;
    static constexpr int kTestShotId = 1366;
    // Over the preview: why the last Auto Setup failed and what to try.
    static constexpr int kSetupFailedId = 1372;

    CAutoAdjustCameraSetup(int step, CAutoAdjustment* adjustment, CDialogBase* parent);
    ~CAutoAdjustCameraSetup() override;
    int GetDialogId() const override { return kTemplateId; }

    // Seams for tests: the autofocus error box.
    std::function<void(QWidget* owner)> showAutoFocusError;

    bool IsWorkerRunning() const { return m_workerRunning.load(); }
    const std::string& ShotFolder() const { return m_shotFolder; }
    const std::string& ShotPath() const { return m_shotPath; }
    QLabel* Preview() const { return m_preview; }
    int KindFlag() const { return m_kindFlag; }
    CColorPanelWindowHelper* ColorWindows() const { return m_colorWindows.get(); }
    QComboBox* Combo(int id) const;

    // Handlers (also driven by tests as a user's action would).
    void OnAutoSetup();
    void OnTestShot();
    void OnManualSetup();
    void OnComboChanged(int id);
    void FillCameraCombos();
    void RefreshFNumberList();
    // On the user-interface thread: 1 preview shown, -1 failure.
    int TakeTestShot();
    void OnShowPattern(int code, int imagePattern);
    void OnHidePattern();
    void OnChangePattern(int code, uint32_t colour);
    void OnChangeImage(int imagePattern);

    void OnWizardEnter(bool& consent) override;
    void OnWizardNext(bool& consent) override;
    void OnWizardClose(bool& consent) override;

protected:
    bool OnInitDialog() override;
    bool OnAppMessage(unsigned message, uintptr_t wParam, intptr_t lParam) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void StartWorker(void (CAutoAdjustCameraSetup::*body)());
    void AutoSetupThread();
    void TestShotThread();
    // Worker side: runs call on the user-interface thread and waits for it; -1 once the page is
    // going away.
    int SendToPage(std::function<int()> call);
    void PostDone(int result, int autoFocusFailed);
    void OnDone(int result, int autoFocusFailed);
    void SetCursorHidden(bool hidden);
    void DeleteShot();
    void Log(int level, const std::string& text, int line) const;

    CAutoAdjustment* m_adjustment;
    QRect m_clientRect;
    std::string m_shotFolder;
    std::string m_shotPath;
    QLabel* m_preview = nullptr;
    QLabel* m_failure = nullptr;
    bool m_autoSetupWork = false;  // the worker that ran last was Auto Setup's
    QImage m_image;
    std::thread m_worker;
    std::atomic<bool> m_workerRunning{false};
    std::unique_ptr<CColorPanelWindowHelper> m_colorWindows;
    int m_kindFlag = 1;
    int m_manual = 0;
    bool m_cursorHidden = false;
    CComboEx* m_fNumber;
    std::mutex m_sendMutex;
    std::condition_variable m_sendDone;
    bool m_abandoned = false;
};
