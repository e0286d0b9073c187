/*
 * Sets up the camera for the adjustment, automatically or by hand, and takes test shots of a
 * pattern on the selected displays. Auto Setup and Test Shot each run on a single worker thread,
 * which makes the slow camera calls itself and passes work on widgets, cursor and patterns to the
 * page's thread through SendToPage. The worker ends in PostDone, whose message brings OnDone to
 * join the thread and reopen the buttons. m_sendMutex and m_abandoned let the destructor release a
 * waiting worker. In manual mode the combo boxes send their values straight to the camera.
 */
#include "view/autoadjust/autoadjustcamerasetup.h"

#include "app/appglobals.h"
#include "app/modelcatalog.h"
#include "app/textsubstitution.h"
#include "app/valuenames.h"
#include "model/autoadjustment.h"
#include "model/cameralibrary.h"
#include "model/command/displaycommandcontrolpellarex.h"
#include "model/displaydevice.h"
#include "platform/clock.h"
#include "view/autoadjust/autoadjustpagesupport.h"
#include "view/mainwindow/colorpanelwindowhelper.h"
#include "view/common/appmessage.h"
#include "view/common/comboex.h"
#include "view/common/dialogtemplate.h"
#include "view/common/messageboxbykey.h"
#include "view/common/uitext.h"
#include "view/autoadjust/wizarddialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QResizeEvent>
#include <QShowEvent>
#include <QVBoxLayout>

#include <cstdlib>
#include <filesystem>

namespace {

const bool kTemplateRegistered = [] {
    RegisterDialogTemplate(DialogTemplate{.id = CAutoAdjustCameraSetup::kTemplateId, .cx = 316, .cy = 183, .pointSize = 8});
    return true;
}();

constexpr const char* kSource = "view/autoadjustcamerasetup";
constexpr int kNameChars = 260;

// Serves the log texts only; numbers other than 0 to 2 come out as "-".
const char* ImagePatternName(int pattern)
{
    return pattern == 0 ? "Unknown" : pattern == 1 ? "BW" : pattern == 2 ? "BW Custom" : "-";
}

// Loads the type once so that both comparisons see the same value. OnChangePattern leaves the
// window level alone for these types.
bool IsOrvelModel()
{
    const int type = ModelType.load();
    return type >= 1 && type <= 3;
}

// A folder of the page's own for its test shots.
std::string MakeShotFolder()
{
    std::error_code error;
    std::string pattern = (std::filesystem::temp_directory_path(error) / "quilvane-testshot-XXXXXX").string();
    // mkdtemp creates the folder and writes its final name into pattern. An empty result means
    // there is no folder, and TakeTestShot then fails without calling the camera.
    if (error || mkdtemp(pattern.data()) == nullptr) {
        return {};
    }
    return pattern;
}

// Only a test shot the camera library named inside the page's folder is ever deleted.
bool IsOwnShot(const std::string& folder, const std::string& path)
{
    if (folder.empty() || path.empty()) {
        return false;
    }
    const std::filesystem::path file(path);
    // The library names its shots IMG_ and three digits, .jpg.
    const std::string name = file.filename().string();
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    // The length is tested first, which keeps the fixed positions after it in range. IMG_012.jpg
    // has 4 + 3 + 4 = 11 characters and passes; IMG_0123.jpg has 12 and does not.
    const bool shotName = name.size() == 11 && name.compare(0, 4, "IMG_") == 0 && digit(name[4]) && digit(name[5]) &&
                          digit(name[6]) && name.compare(7, 4, ".jpg") == 0;
    // Compares the paths as written, without resolving them, so a file in a subfolder or one
    // reached through ".." is refused.
    return shotName && file.parent_path() == std::filesystem::path(folder);
}

std::u16string ToUtf16(const std::string& text)
{
    const QString wide = QString::fromStdString(text);
    // Copies the characters, so the result does not depend on the QString that ends with this
    // function.
    return std::u16string(reinterpret_cast<const char16_t*>(wide.utf16()), static_cast<size_t>(wide.size()));
}

}  // namespace

CAutoAdjustCameraSetup::CAutoAdjustCameraSetup(int step, CAutoAdjustment* adjustment, CDialogBase* parent)
    : CWizardPanel(step, kTemplateId, parent), m_adjustment(adjustment), m_shotFolder(MakeShotFolder()),
      m_fNumber(new CComboEx(this))
{
    (void)kTemplateRegistered;
    // Next stays closed until a worker run has finished or manual setup is ticked.
    SetNextActive(false);
    for (int id : {1141, 1364, 1370, 1351, 1352, 1353}) {
        SetAnchor(id, 0x41);
    }
    for (int id : {1365, 1360, 1367, 1368, 1369}) {
        SetAnchor(id, 0x01);
    }
    for (int id : {1340, 1058, 1360, 1367, 1368, 1369}) {
        auto* label = new QLabel(this);
        label->setWordWrap(id == 1058);
        SetControlId(label, id);
    }
    auto* autoSetup = new QPushButton(this);
    SetControlId(autoSetup, kAutoSetupId);
    SetControlId(new QGroupBox(this), 1364);
    auto* manual = new QCheckBox(this);
    SetControlId(manual, kManualId);
    for (int id : {kWhiteBalanceId, kShutterId, kIsoId}) {
        auto* combo = new QComboBox(this);
        SetControlId(combo, id);
        combo->setEnabled(false);
        // Qt emits activated only for a choice the user makes, so refilling a list from code sends
        // nothing to the camera.
        connect(combo, &QComboBox::activated, this, [this, id] { OnComboChanged(id); });
    }
    // The f-number box is a CComboEx because OnInitDialog gives it a click callback that reads its
    // list anew.
    SetControlId(m_fNumber, kFNumberId);
    m_fNumber->setEnabled(false);
    connect(m_fNumber, &QComboBox::activated, this, [this] { OnComboChanged(kFNumberId); });
    auto* area = new QFrame(this);
    area->setFrameShape(QFrame::Box);
    area->setStyleSheet(QStringLiteral("background: black"));
    SetControlId(area, kPreviewAreaId);
    // The reason a failed Auto Setup gives, in place of the preview it could not take.
    m_failure = new QLabel(area);
    SetControlId(m_failure, kSetupFailedId);
    m_failure->setWordWrap(true);
    m_failure->setAlignment(Qt::AlignCenter);
    m_failure->setStyleSheet(QStringLiteral("color: white; background: black; padding: 6px"));
    m_failure->hide();
    auto* areaLayout = new QVBoxLayout(area);
    // Without margins the failure text covers the whole preview area.
    areaLayout->setContentsMargins(0, 0, 0, 0);
    areaLayout->addWidget(m_failure);
    auto* testShot = new QPushButton(this);
    SetControlId(testShot, kTestShotId);
    connect(autoSetup, &QPushButton::clicked, this, [this] { OnAutoSetup(); });
    connect(manual, &QCheckBox::clicked, this, [this] { OnManualSetup(); });
    connect(testShot, &QPushButton::clicked, this, [this] { OnTestShot(); });
    // Kept in a replaceable function; OnDone checks that it is set before calling it.
    showAutoFocusError = [](QWidget* owner) {
        ShowMessageBoxByKey(owner, "Word.ApplicationName", "AutoAdjust.CameraSetup.AutoFocusErr", MB_OK | MB_ICONHAND);
    };
}

CAutoAdjustCameraSetup::~CAutoAdjustCameraSetup()
{
    {
        const std::lock_guard<std::mutex> lock(m_sendMutex);
        // Must come before the join. The worker may be waiting for a call that only this thread
        // can run, so joining without the flag and the wake-up would block both for good. Later
        // SendToPage calls then return -1 at once, though a camera call or sleep already under way
        // is still waited for.
        m_abandoned = true;
    }
    m_sendDone.notify_all();
    if (m_worker.joinable()) {
        m_worker.join();
    }
    // The worker's own request to bring the cursor back may have been dropped, so it is restored
    // here.
    SetCursorHidden(false);
    // Has to precede the removal of the folder below, since remove deletes a directory only when
    // it is empty.
    DeleteShot();
    if (m_colorWindows) {
        m_colorWindows->CloseWindows();
    }
    if (!m_shotFolder.empty()) {
        std::error_code ignored;
        std::filesystem::remove(m_shotFolder, ignored);
    }
}

QComboBox* CAutoAdjustCameraSetup::Combo(int id) const
{
    return GetDlgItemAs<QComboBox>(id);
}

// Takes the line from the caller, so the log entry points at the place that reported and not at
// this helper.
void CAutoAdjustCameraSetup::Log(int level, const std::string& text, int line) const
{
    LogAdjustmentDisplays(*m_adjustment, level, text, kSource, line);
}

bool CAutoAdjustCameraSetup::OnInitDialog()
{
    CWizardPanel::OnInitDialog();
    PlaceControlDlu(*this, 1340, 7, 4, 300, 10);
    PlaceControlDlu(*this, 1058, 7, 16, 300, 20);
    PlaceControlDlu(*this, kAutoSetupId, 7, 40, 110, 16);
    PlaceControlDlu(*this, 1364, 7, 62, 110, 110);
    PlaceControlDlu(*this, kManualId, 12, 70, 100, 12);
    // Each row is a label with its combo box 9 units below, and rows are 21 units apart: for ISO,
    // i = 2, the label sits at 86 + 42 = 128 and the box at 137.
    const int rows[4][2] = {{1360, kWhiteBalanceId}, {1367, kShutterId}, {1368, kIsoId}, {1369, kFNumberId}};
    for (int i = 0; i < 4; ++i) {
        PlaceControlDlu(*this, rows[i][0], 12, 86 + i * 21, 100, 9);
        PlaceControlDlu(*this, rows[i][1], 12, 95 + i * 21, 100, 60);
    }
    PlaceControlDlu(*this, kPreviewAreaId, 124, 40, 183, 122);
    PlaceControlDlu(*this, kTestShotId, 142, 165, 147, 14);
    m_reference = rect();
    // resizeEvent measures the gap to the right edge against this size, so it has to be set before
    // the first resize it handles.
    m_clientRect = rect();
    m_fNumber->SetClickCallback([this](int) { RefreshFNumberList(); }, 0);
    SetItemTextByKey(1340, "AutoAdjust.CameraSetup.Title");
    SetItemTextByKey(1058, "AutoAdjust.CameraSetup.Message");
    SetItemTextByKey(kAutoSetupId, "AutoAdjust.CameraSetup.AutoSetup");
    SetItemTextByKey(kManualId, "AutoAdjust.CameraSetup.ManualSetup");
    SetItemTextByKey(1360, "AutoAdjust.CameraSetup.WhiteBalance");
    SetItemTextByKey(1367, "AutoAdjust.CameraSetup.ShutterSpeed");
    SetItemTextByKey(1368, "AutoAdjust.CameraSetup.ISO");
    SetItemTextByKey(1369, "AutoAdjust.CameraSetup.FNumber");
    SetItemTextByKey(kTestShotId, "AutoAdjust.CameraSetup.TestShot");
    SetItemTextByKey(kSetupFailedId, "AutoAdjust.CameraSetup.AutoSetupFailed");
    return true;
}

void CAutoAdjustCameraSetup::resizeEvent(QResizeEvent* event)
{
    CWizardPanel::resizeEvent(event);
    // Before OnInitDialog the controls have no positions to work from.
    if (!IsInitialized()) {
        return;
    }
    QWidget* area = GetDlgItem(kPreviewAreaId);
    const QRect old = area->geometry();
    // Keeps the area's height and its distance to the right edge, and forces a 3:2 shape. If the
    // page was 632 wide and the area ended at 614, the gap is 18; a height of 244 gives a width of
    // 366, and in a page now 700 wide the area starts at 700 - 18 - 366 = 316.
    const int rightGap = m_clientRect.width() - (old.x() + old.width());
    const int width = old.height() * 3 / 2;
    area->setGeometry(rect().width() - rightGap - width, old.y(), width, old.height());
    QWidget* shot = GetDlgItem(kTestShotId);
    // The button is inset 28 pixels on both sides of the area, so it is 310 wide under an area of
    // 366.
    shot->setGeometry(area->x() + 28, shot->y(), area->width() - 56, shot->height());
    // Updated last, because the gap above needs the size from before this resize.
    m_clientRect = rect();
}

void CAutoAdjustCameraSetup::showEvent(QShowEvent* event)
{
    CWizardPanel::showEvent(event);
    // Spontaneous show events come from the window system, for instance on restoring a minimised
    // window; only a show made by the program rereads the camera.
    if (!event->spontaneous()) {
        FillCameraCombos();
    }
}

void CAutoAdjustCameraSetup::OnWizardEnter(bool& /*consent*/)
{
    // With any other kind of parent the cast gives null and the button text is left alone.
    if (auto* wizard = qobject_cast<CWizardDialog*>(parentWidget())) {
        wizard->OnSetButtonText(1, UiTextByKey("AutoAdjust.Next"));
    }
    SetWizardMessage(UiTextByKey("AutoAdjust.CameraSetup.WizardMessage"));
}

void CAutoAdjustCameraSetup::OnWizardNext(bool& /*consent*/)
{
    // The box is read again here, and the adjustment receives the opposite: manual 1 becomes
    // automatic 0.
    m_manual = GetDlgItemAs<QCheckBox>(kManualId)->isChecked() ? 1 : 0;
    m_adjustment->SetAutoCameraSetup(m_manual == 0 ? 1 : 0);
}

void CAutoAdjustCameraSetup::OnWizardClose(bool& consent)
{
    // The worker waits on calls this page runs: the wizard (and the page) must not go away
    // under it.
    if (m_workerRunning.load()) {
        consent = false;
    }
}

// Runs on the page's thread and allows one worker at a time; a call during a run is ignored. The
// two buttons stay disabled until OnDone.
void CAutoAdjustCameraSetup::StartWorker(void (CAutoAdjustCameraSetup::*body)())
{
    if (m_workerRunning.load()) {
        return;
    }
    // A finished thread remains joinable, and assigning a new one over it would terminate the
    // program.
    if (m_worker.joinable()) {
        m_worker.join();
    }
    m_workerRunning = true;
    // Remembered for OnDone, which shows the failure text only after an automatic setup.
    m_autoSetupWork = body == &CAutoAdjustCameraSetup::AutoSetupThread;
    m_failure->hide();
    GetDlgItem(kAutoSetupId)->setEnabled(false);
    GetDlgItem(kTestShotId)->setEnabled(false);
    m_worker = std::thread([this, body] { (this->*body)(); });
}

void CAutoAdjustCameraSetup::OnAutoSetup()
{
    // StartWorker makes the same test; this one comes earlier so that an ignored click is not
    // logged.
    if (m_workerRunning.load()) {
        return;
    }
    Log(0, "Click AutoSetup", __LINE__);
    StartWorker(&CAutoAdjustCameraSetup::AutoSetupThread);
}

void CAutoAdjustCameraSetup::OnTestShot()
{
    if (m_adjustment != nullptr) {
        StartWorker(&CAutoAdjustCameraSetup::TestShotThread);
    }
}

// Queues call on the page's thread and blocks until it has run, returning its result, or -1 if the
// page is being destroyed. Only the worker may use it: on the page's own thread it would wait for
// an event that this same thread has to process.
int CAutoAdjustCameraSetup::SendToPage(std::function<int()> call)
{
    struct State {
        bool done = false;
        int result = -1;
    };
    // Shared between waiter and queued call, because the waiter may give up first and its stack
    // must not be written to afterwards.
    auto state = std::make_shared<State>();
    {
        // Testing the flag and queueing happen under the lock the destructor takes, so nothing is
        // queued once the page has been abandoned.
        const std::lock_guard<std::mutex> lock(m_sendMutex);
        if (m_abandoned) {
            return -1;
        }
        QMetaObject::invokeMethod(
            this,
            [this, state, call = std::move(call)] {
                // Runs without the lock, which is taken only to publish the result; a long call
                // therefore does not hold up others that need the mutex.
                const int result = call();
                {
                    const std::lock_guard<std::mutex> inner(m_sendMutex);
                    state->result = result;
                    state->done = true;
                }
                m_sendDone.notify_all();
            },
            Qt::QueuedConnection);
    }
    std::unique_lock<std::mutex> lock(m_sendMutex);
    // The condition is tested before sleeping as well, so a call that finished early is not
    // missed.
    m_sendDone.wait(lock, [&] { return state->done || m_abandoned; });
    return state->done ? state->result : -1;
}

// The worker's last step. Holding the lock keeps the destructor from getting past its first block
// while the message is posted. A result of -1 survives the trip through uintptr_t, since
// OnAppMessage casts it back to int.
void CAutoAdjustCameraSetup::PostDone(int result, int autoFocusFailed)
{
    const std::lock_guard<std::mutex> lock(m_sendMutex);
    if (!m_abandoned) {
        PostAppMessage(this, WM_CAMSETUP_DONE, static_cast<uintptr_t>(result), autoFocusFailed);
    }
    m_workerRunning = false;
}

void CAutoAdjustCameraSetup::SetCursorHidden(bool hidden)
{
    // Qt stacks override cursors, so each one set needs exactly one restore. Hiding twice without
    // this test would leave a blank cursor behind after a single restore.
    if (hidden == m_cursorHidden) {
        return;
    }
    m_cursorHidden = hidden;
    if (hidden) {
        QGuiApplication::setOverrideCursor(Qt::BlankCursor);
    } else {
        QGuiApplication::restoreOverrideCursor();
    }
}

// Runs on the worker. The result is 1 only if camera setup, focus mode, autofocus and test shot
// all succeed; a step that fails skips the later ones, but the pattern is still removed and the
// outcome posted. The plain pattern is up for the setup, an image pattern replaces it for
// focusing, and the plain one returns for the shot.
void CAutoAdjustCameraSetup::AutoSetupThread()
{
    CCameraLibrary& library = m_adjustment->GetCameraLibrary();
    SendToPage([this] {
        SetCursorHidden(true);
        SetNextActive(false);
        OnShowPattern(2, 0);
        return 0;
    });
    // SendToPage has returned by now, so the wait counts from the moment the pattern was
    // requested.
    GetClock().Sleep(1000);
    int result = m_adjustment->SetupCamera();
    int autoFocusFailed = 0;
    if (result == 1) {
        SendToPage([this] {
            OnChangeImage(1);
            return 0;
        });
        const int focusMode = m_adjustment->SetAutoFocusMode(2);
        if (focusMode == 0) {
            Log(3, "Failed to set focus mode", __LINE__);
            autoFocusFailed = 1;
        }
        GetClock().Sleep(500);
        result = focusMode;
        if (result == 1) {
            int focused = library.Call(&CCameraLibrary::DVT_AutoFocus);
            // Retries only on 0 and at most twice, which makes three attempts in all; the focus
            // mode is set again before each retry.
            for (int retry = 0; focused == 0 && retry < 2; ++retry) {
                GetClock().Sleep(500);
                m_adjustment->SetAutoFocusMode(2);
                GetClock().Sleep(500);
                focused = library.Call(&CCameraLibrary::DVT_AutoFocus);
            }
            if (focused == 0) {
                Log(3, "Failed to auto focus.", __LINE__);
                autoFocusFailed = 1;
            }
            GetClock().Sleep(500);
            // Done after a failed focus as well. A refusal is only logged and does not change the
            // result.
            if (library.Call(&CCameraLibrary::DVT_SetAFMode, 4) != 1) {
                Log(3, "Failed to set Manual focus mode.", __LINE__);
            }
            if (focused == 1) {
                SendToPage([this] {
                    OnChangePattern(2, 0);
                    return 0;
                });
                GetClock().Sleep(500);
                // The shot is taken on the page's thread because TakeTestShot deletes and creates
                // widgets.
                result = SendToPage([this] { return TakeTestShot(); });
            } else {
                result = 0;
            }
        }
    }
    // Reached on success and failure alike, and ahead of PostDone, so the pattern and the hidden
    // cursor are gone before OnDone can show a message.
    SendToPage([this] {
        OnHidePattern();
        SetCursorHidden(false);
        return 0;
    });
    PostDone(result, autoFocusFailed);
}

// Takes a shot with the settings the camera has now, over the image pattern and without focusing.
// It reports no focus failure and is not an automatic setup, so OnDone shows neither kind of error
// for it.
void CAutoAdjustCameraSetup::TestShotThread()
{
    SendToPage([this] {
        SetNextActive(false);
        SetCursorHidden(true);
        OnShowPattern(2, 1);
        return 0;
    });
    m_adjustment->GetCameraLibrary().Call(&CCameraLibrary::DVT_SetAFMode, 4);
    GetClock().Sleep(500);
    const int result = SendToPage([this] { return TakeTestShot(); });
    SendToPage([this] {
        OnHidePattern();
        SetCursorHidden(false);
        return 0;
    });
    PostDone(result, 0);
}

bool CAutoAdjustCameraSetup::OnAppMessage(unsigned message, uintptr_t wParam, intptr_t lParam)
{
    if (message == WM_CAMSETUP_DONE) {
        OnDone(static_cast<int>(wParam), static_cast<int>(lParam));
        return true;
    }
    return CWizardPanel::OnAppMessage(message, wParam, lParam);
}

void CAutoAdjustCameraSetup::OnDone(int result, int autoFocusFailed)
{
    // The worker posts its message before it clears m_workerRunning. Waiting for its end means the
    // flag is down when the buttons open, so the next click is not ignored.
    if (m_worker.joinable()) {
        m_worker.join();
    }
    GetDlgItem(kAutoSetupId)->setEnabled(true);
    GetDlgItem(kTestShotId)->setEnabled(true);
    // Only a successful run rereads the lists, which then show the values the camera reports.
    if (result == 1) {
        FillCameraCombos();
    }
    SetNextActive(true);
    // A focus failure gets the message box; other failures of an automatic setup get the text in
    // the preview area.
    if (autoFocusFailed == 1 && showAutoFocusError) {
        showAutoFocusError(this);
    } else if (m_autoSetupWork && result != 1) {
        // Next stays open (the camera may be set by hand) and no box interrupts: the page says it.
        m_failure->show();
        m_failure->raise();
    }
}

// First-generation models get colour windows on the screen, the others a command to each display.
// An image pattern takes precedence over code. m_kindFlag records which command is active, 0 for
// the screen pattern and 1 for the test pattern, so that the methods below know which one to end.
void CAutoAdjustCameraSetup::OnShowPattern(int code, int imagePattern)
{
    Log(1,
        SubstituteText("Set Color to Display : TestPattern=%s, TestImagePattern=%s",
                       {GetTestPatternName(code), std::string(ImagePatternName(imagePattern))}),
        __LINE__);
    if (IsFirstGenerationSeries()) {
        // Windows are configured only when created; OnHidePattern destroys them, so the next show
        // starts afresh.
        if (!m_colorWindows) {
            m_colorWindows = std::make_unique<CColorPanelWindowHelper>();
            const int type = ModelType.load();
            if (type == 33 || type == 34) {
                m_colorWindows->level = 0.8F;
            }
            m_colorWindows->SetColorMode(code, 0);
            m_colorWindows->SetGridOverlay(imagePattern, 0, 0);
            m_colorWindows->BringToTop();
            m_colorWindows->OpenWindows();
        }
        return;
    }
    for (CDisplayDevice* device : m_adjustment->GetSelectedDisplays()) {
        if (imagePattern != 0) {
            theDisplayCommandControlPellar.SetScreenPattern(device, true);
            m_kindFlag = 0;
        } else if (code != 0) {
            // Code 1 is sent with 0 as the first value, the same pair OnHidePattern uses to end a
            // test pattern.
            theDisplayCommandControlPellar.SetTestPattern(device, code != 1 ? 1 : 0, code, 0.8F);
            m_kindFlag = 1;
        }
    }
}

void CAutoAdjustCameraSetup::OnHidePattern()
{
    if (m_colorWindows) {
        m_colorWindows->CloseWindows();
        m_colorWindows.reset();
        return;
    }
    if (UsesBinaryCommandSet()) {
        return;
    }
    for (CDisplayDevice* device : m_adjustment->GetSelectedDisplays()) {
        // Ends only the kind of pattern that was started, as noted in m_kindFlag.
        if (m_kindFlag == 0) {
            theDisplayCommandControlPellar.SetScreenPattern(device, false);
        } else {
            theDisplayCommandControlPellar.SetTestPattern(device, 0, 1, 1.0F);
        }
    }
}

void CAutoAdjustCameraSetup::OnChangePattern(int code, uint32_t colour)
{
    Log(1, SubstituteText("Change Test Pattern : %s", {GetTestPatternName(code)}), __LINE__);
    if (m_colorWindows) {
        if (!IsOrvelModel()) {
            m_colorWindows->level = 0.8F;
        }
        m_colorWindows->SetColorMode(code, colour);
        return;
    }
    for (CDisplayDevice* device : m_adjustment->GetSelectedDisplays()) {
        // An active screen pattern is switched off first, display by display, before the test
        // pattern is sent.
        if (m_kindFlag == 0) {
            theDisplayCommandControlPellar.SetScreenPattern(device, false);
        }
        theDisplayCommandControlPellar.SetTestPattern(device, code != 1 ? 1 : 0, code, 0.8F);
    }
    // Set after the loop because each pass tests the old value; set inside, it would leave the
    // screen pattern on from the second display onward.
    m_kindFlag = 1;
}

// The reverse of OnChangePattern: an active test pattern is ended before the screen pattern goes
// on, and here too the flag changes only after the last display.
void CAutoAdjustCameraSetup::OnChangeImage(int imagePattern)
{
    Log(1, SubstituteText("Change Test Image Pattern : %s", {std::string(ImagePatternName(imagePattern))}), __LINE__);
    if (m_colorWindows) {
        m_colorWindows->SetGridOverlay(imagePattern, 0, 0);
        return;
    }
    for (CDisplayDevice* device : m_adjustment->GetSelectedDisplays()) {
        if (m_kindFlag == 1) {
            theDisplayCommandControlPellar.SetTestPattern(device, 0, 1, 1.0F);
        }
        theDisplayCommandControlPellar.SetScreenPattern(device, true);
    }
    m_kindFlag = 0;
}

void CAutoAdjustCameraSetup::DeleteShot()
{
    if (IsOwnShot(m_shotFolder, m_shotPath)) {
        std::error_code ignored;
        std::filesystem::remove(m_shotPath, ignored);
    }
    // The path is forgotten even when the file was not one this page may delete.
    m_shotPath.clear();
}

// Returns 1 with the new shot on display, or -1. The previous file, image and preview go first, so
// after a failure the area shows no outdated picture.
int CAutoAdjustCameraSetup::TakeTestShot()
{
    Log(1, "Capture Image", __LINE__);
    DeleteShot();
    m_image = QImage();
    delete m_preview;
    // The failure returns below leave the pointer as it is, and the next call deletes it again, so
    // it must be null.
    m_preview = nullptr;
    const std::u16string folder = ToUtf16(m_shotFolder);
    // Filled with zeros, so converting it to a string ends at a terminator even if nothing was
    // written.
    char16_t name[kNameChars] = {};
    const int captured = m_shotFolder.empty() ? 0
                                              : m_adjustment->GetCameraLibrary().Call(
                                                    &CCameraLibrary::DVT_CaptureImage, folder.c_str(), 2, name,
                                                    kNameChars, static_cast<char16_t*>(nullptr), 0);
    if (captured != 1) {
        Log(3, "Failed to capture image.", __LINE__);
        return -1;
    }
    // Stored before loading, so a file that cannot be read as an image is still deleted by the
    // next DeleteShot.
    m_shotPath = QString::fromUtf16(name).toStdString();
    if (!m_image.load(QString::fromStdString(m_shotPath)) || m_image.isNull()) {
        Log(3, "Failed to load the latest test shot file", __LINE__);
        return -1;
    }
    QWidget* area = GetDlgItem(kPreviewAreaId);
    // The smaller ratio makes the whole picture fit. A 6000 x 4000 shot in an area of 300 x 244
    // gives 0.05 and 0.061; 0.05 yields 300 x 200, placed 22 pixels from the top.
    const double scale = std::min(static_cast<double>(area->width()) / m_image.width(),
                                  static_cast<double>(area->height()) / m_image.height());
    const int width = static_cast<int>(m_image.width() * scale);
    const int height = static_cast<int>(m_image.height() * scale);
    m_preview = new QLabel(area);
    m_preview->setGeometry((area->width() - width) / 2, (area->height() - height) / 2, width, height);
    m_preview->setPixmap(QPixmap::fromImage(m_image.scaled(width, height, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    m_preview->show();
    // The shot shown goes into the trace log (level: information), not onto the terminal.
    Log(1, m_shotPath, __LINE__);
    return 1;
}

void CAutoAdjustCameraSetup::FillCameraCombos()
{
    CameraModeLists lists;
    m_adjustment->GetCameraModeList(&lists.wb, &lists.wbCurrent, &lists.shutter, &lists.shutterCurrent, &lists.iso,
                                    &lists.isoCurrent, &lists.fNumber, &lists.fNumberCurrent);
    CameraModeList& shutter = lists.shutter;
    int& shutterCurrent = lists.shutterCurrent;
    // The shutter list ends at 1/15: a slower current value is moved to it.
    for (size_t i = 0; i < shutter.size(); ++i) {
        if (std::string(shutter[i].name) == "1/15") {
            const int last = static_cast<int>(i);
            int lastIndexOfCurrent = -1;
            for (size_t j = 0; j < shutter.size(); ++j) {
                if (shutter[j].value == shutterCurrent) {
                    lastIndexOfCurrent = static_cast<int>(j);
                }
            }
            if (lastIndexOfCurrent > last) {
                m_adjustment->GetCameraLibrary().Call(&CCameraLibrary::DVT_SetShutterSpeed, last);
                shutterCurrent = shutter[i].value;
            }
            shutter.resize(i + 1);
            break;
        }
    }
    const auto fill = [this](int id, const CameraModeList& list, int current) {
        QComboBox* combo = Combo(id);
        combo->clear();
        for (const CameraModeEntry& entry : list) {
            AddComboItem(combo, QString::fromUtf8(entry.name), entry.value);
        }
        // findData gives -1 for a value not in the list, which leaves the box with no selection.
        combo->setCurrentIndex(combo->findData(QVariant::fromValue(static_cast<qint64>(current))));
    };
    fill(kWhiteBalanceId, lists.wb, lists.wbCurrent);
    fill(kShutterId, shutter, shutterCurrent);
    fill(kIsoId, lists.iso, lists.isoCurrent);
    fill(kFNumberId, lists.fNumber, lists.fNumberCurrent);
}

// Called when the f-number box is clicked. It moves the camera to another f-number, puts the old
// one back and only then reads the list again, so the box is filled from a fresh answer. The null
// arguments leave the other three settings out of the query. The page is blocked meanwhile,
// including the wait of 300 ms.
void CAutoAdjustCameraSetup::RefreshFNumberList()
{
    CameraModeList list;
    int current = 0;
    m_adjustment->GetCameraModeList(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &list, &current);
    CCameraLibrary& library = m_adjustment->GetCameraLibrary();
    for (int index = static_cast<int>(list.size()) - 1; index >= 0; --index) {
        if (index != current && library.Call(&CCameraLibrary::DVT_SetFNumber, index) == 1) {
            break;
        }
    }
    library.Call(&CCameraLibrary::DVT_SetFNumber, current);
    GetClock().Sleep(300);
    list.clear();
    m_adjustment->GetCameraModeList(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &list, &current);
    QComboBox* combo = Combo(kFNumberId);
    combo->clear();
    for (const CameraModeEntry& entry : list) {
        AddComboItem(combo, QString::fromUtf8(entry.name), entry.value);
    }
    combo->setCurrentIndex(combo->findData(QVariant::fromValue(static_cast<qint64>(current))));
}

// Ticking opens the four boxes, fills them from the camera and enables Next. Unticking closes both
// again, and Next then waits for a worker run to finish.
void CAutoAdjustCameraSetup::OnManualSetup()
{
    m_manual = GetDlgItemAs<QCheckBox>(kManualId)->isChecked() ? 1 : 0;
    for (int id : {kWhiteBalanceId, kShutterId, kIsoId, kFNumberId}) {
        Combo(id)->setEnabled(m_manual != 0);
    }
    if (m_manual != 0) {
        FillCameraCombos();
    }
    SetNextActive(m_manual != 0);
}

void CAutoAdjustCameraSetup::OnComboChanged(int id)
{
    if (m_manual == 0) {
        return;
    }
    const QVariant data = Combo(id)->currentData();
    // A box without a selection has no data, and then nothing is sent.
    if (!data.isValid()) {
        return;
    }
    // The number sent is the value stored with the entry, not the row in the box.
    const int value = data.toInt();
    CCameraLibrary& library = m_adjustment->GetCameraLibrary();
    switch (id) {
    case kWhiteBalanceId:
        library.Call(&CCameraLibrary::DVT_SetWBMode, value);
        break;
    case kShutterId:
        library.Call(&CCameraLibrary::DVT_SetShutterSpeed, value);
        break;
    case kIsoId:
        library.Call(&CCameraLibrary::DVT_SetISO, value);
        break;
    // Only four boxes are connected to this method, so what remains is the f-number.
    default:
        library.Call(&CCameraLibrary::DVT_SetFNumber, value);
        break;
    }
}
