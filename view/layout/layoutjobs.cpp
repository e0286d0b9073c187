/*
 * Turns the layout panel's values into one tiling record per wall display and sends it, then
 * brings the program's stored copies back in step. Apply and Initialize share one path: build the
 * record, send it, store it and re-read position and size, wait for displays that restart, then
 * send active patterns and inputs again. The input reported during a re-read is kept in a map that
 * the refresh consumes, so a job clears that map before its first display. A display that refuses
 * its record is skipped while the rest go on, and the job reports the refusal at the end.
 */
#include "view/layout/layoutjobs.h"

#include "app/appglobals.h"
#include "app/modelcatalog.h"
#include "app/operationlog.h"
#include "model/command/displaycommandcontrolpellarex.h"
#include "model/displaycommandcontrol.h"
#include "model/displaydevice.h"
#include "model/pellardisplaydevice.h"
#include "model/pictureadjustment.h"
#include "model/showninput.h"
#include "platform/clock.h"

#include <algorithm>
#include <mutex>

namespace {

// This model type takes its records through m_expansion, and its re-read of position and size is
// put off until the display answers again.
constexpr int kRestartingModelType = 13;
constexpr int kPatternOff = 1;

// Settings are copied in and out whole under this lock, so a reader cannot see half of one layout
// and half of another.
std::mutex g_lastLayoutLock;
LayoutSettings g_lastLayout;

CDisplayCommandControlPellarEx* SecondGenerationControl()
{
    return dynamic_cast<CDisplayCommandControlPellarEx*>(GetPellarCommandControl());
}

void LogLayoutAction(const CDisplayDevice& device, const char* text, int line)
{
    WriteOperationLog(device, 0, text, "layoutpanel", line);
}

}  // namespace

LayoutSettings GetLastLayoutSettings()
{
    const std::lock_guard lock(g_lastLayoutLock);
    return g_lastLayout;
}

void SetLastLayoutSettings(const LayoutSettings& settings)
{
    const std::lock_guard lock(g_lastLayoutLock);
    g_lastLayout = settings;
}

LayoutSettings LayoutSettingsFrom(const LayoutPanelValues& panel)
{
    // The values are matched to LayoutSettings by position. All are plain numbers, so a swapped
    // pair would compile without an error.
    return {panel.h,      panel.v,      panel.orientation,  panel.frameCompensation,
            panel.bezelH, panel.bezelV, panel.frameControl, panel.reverseScan};
}

CLayoutJobs::CLayoutJobs(std::vector<LayoutJobTile> tiles, const LayoutPanelValues& panel)
    : m_tiles(std::move(tiles)), m_panel(panel), m_first(GetOrvelCommandControl()), m_second(GetPellarCommandControl())
{
    // The control is looked up at each call, not when the job is built, so SetControls does not
    // affect it. A missing or different control gives E_POINTER, which is negative and counts as a
    // failed send.
    m_expansion = [](CDisplayDevice* device, const tagTilingInfo& record) {
        CDisplayCommandControlPellarEx* control = SecondGenerationControl();
        return control ? control->SetMultiDisplayExpansion(device, record) : E_POINTER;
    };
    m_orientation = [](CDisplayDevice* device, int* value) {
        CDisplayCommandControlPellarEx* control = SecondGenerationControl();
        return control ? control->GetDisplayOrientation(device, value) : E_POINTER;
    };
}

void CLayoutJobs::SetControls(CDisplayCommandControl* firstGeneration, CDisplayCommandControl* secondGeneration)
{
    m_first = firstGeneration;
    m_second = secondGeneration;
}

bool CLayoutJobs::IsFirstGenerationLayout()
{
    return GetLayoutFeatureSet() == 0 || UsesBinaryCommandSet();
}

// A negative result means the display did not take the record. For the restarting model type the
// control argument is not used.
int CLayoutJobs::SendRecord(CDisplayCommandControl* control, CDisplayDevice* device, const tagTilingInfo& record)
{
    if (ModelType == kRestartingModelType) {
        return m_expansion(device, record);
    }
    return control ? control->SetMultiDisplaySetup(device, record) : E_POINTER;
}

void CLayoutJobs::StoreAndReread(CDisplayDevice* device, const tagTilingInfo& record)
{
    device->SetTilingInfo(&record);
    device->ApplyTilingInfoToHeldInputs(record);
    // A new tiling changes the display's position and size values.
    if (!UsesBinaryCommandSet() && ModelType != kRestartingModelType && ConnectionMode != kConnectionModeOffline) {
        RereadPositionSize(device);
    }
}

void CLayoutJobs::RereadPositionSize(CDisplayDevice* device)
{
    // The earlier answer goes first, so a re-read that fails leaves no entry and the refresh asks
    // the display itself.
    m_askedInput.erase(device);
    // A re-read that read the group asked the display's input for it; the group was cleared
    // before, so an input it holds now is that answer.
    if (device->ReloadPositionSize() != 1) {
        return;
    }
    if (const auto* pellar = dynamic_cast<const CPellarDisplayDevice*>(device)) {
        if (const std::optional<int> input = pellar->GetPosSizeInput(); input && *input >= 0) {
            m_askedInput[device] = *input;
        }
    }
}

// With send false the records are only stored in the program. Feature sets other than 0, 1, 5 and
// 16 are refused before any display is touched.
int CLayoutJobs::ApplyLayoutJob(bool onlyChecked, bool send, bool autoSetup)
{
    const int featureSet = GetLayoutFeatureSet();
    CDisplayCommandControl* control = nullptr;
    if (featureSet == 0) {
        control = m_first;
    } else if (featureSet == 1 || featureSet == 5 || featureSet == 16) {
        control = m_second;
    } else {
        return kRefused;
    }
    int result = kOk;
    std::vector<CDisplayDevice*> changed;
    m_askedInput.clear();
    for (LayoutJobTile& tile : m_tiles) {
        CDisplayDevice* device = tile.device;
        if (device == nullptr || (onlyChecked && !device->IsSelected())) {
            continue;
        }
        if (autoSetup) {
            LogLayoutAction(*device, "FC/RS AutoSetup Button", 736);
        } else {
            LogLayoutAction(*device, "Apply Layout", 740);
        }
        // The display's stored record is the starting point, which is how values written there by
        // the panel's auto-setup reach the display.
        tagTilingInfo record = BuildApplyRecord(device->GetTilingInfo(), tile.position, featureSet, m_panel, autoSetup);
        tile.conflict = false;
        if (send) {
            int inputCode = -1;
            {
                // The lock covers only the look at the current input and is released before the
                // slow send. Without a current input the code stays -1.
                const auto lock = device->Lock();
                if (const PictureAdjustment* input = device->GetCurrentInput()) {
                    inputCode = input->code;
                }
            }
            // A wall fed over USB is at most 2x2.
            if (IsUsbLayoutInput(inputCode)) {
                // A 3x4 wall is sent as 2x2, and a 1x3 wall as 1x2.
                record.hDisplays = std::min(record.hDisplays, 2);
                record.vDisplays = std::min(record.vDisplays, 2);
            }
            if (SendRecord(control, device, record) < 0) {
                result = kRefused;
                continue;
            }
        }
        StoreAndReread(device, record);
        changed.push_back(device);
    }
    // Giving up here skips both the saved settings and the refresh, and kNoAnswer replaces an
    // earlier kRefused.
    if (ModelType == kRestartingModelType && onlyChecked && WaitForDisplaysAfterApply() < 0) {
        return kNoAnswer;
    }
    SetLastLayoutSettings(LayoutSettingsFrom(m_panel));
    if (RefreshDisplaysAfterApply(changed) < 0) {
        result = kRefused;
    }
    return result;
}

// Works on selected displays only, with a record that depends on the generation and not on the
// panel's values. The last layout settings stay as they were.
int CLayoutJobs::InitializeLayoutJob()
{
    const bool firstGeneration = IsFirstGenerationLayout();
    CDisplayCommandControl* control = firstGeneration ? m_first : m_second;
    std::vector<CDisplayDevice*> changed;
    int result = kOk;
    m_askedInput.clear();
    for (const LayoutJobTile& tile : m_tiles) {
        CDisplayDevice* device = tile.device;
        if (device == nullptr || !device->IsSelected()) {
            continue;
        }
        LogLayoutAction(*device, "Initilize Layout", 914);
        const tagTilingInfo record = BuildInitializeRecord(firstGeneration);
        if (SendRecord(control, device, record) < 0) {
            // Reported like a refused Apply so the user learns the wall was not reset everywhere.
            result = kRefused;
            continue;
        }
        StoreAndReread(device, record);
        changed.push_back(device);
    }
    if (ModelType == kRestartingModelType && WaitForDisplaysAfterApply() < 0) {
        return kNoAnswer;
    }
    RefreshDisplaysAfterApply(changed);
    return result;
}

int CLayoutJobs::WaitForDisplaysAfterApply()
{
    IClock& clock = GetClock();
    // The start is taken once, so all displays share the budget: if the first answers after 50 s,
    // the others have 70 s left. The query comes before the time check, so a display that is
    // reached gets at least one.
    const uint64_t start = clock.TickCount64();
    for (CDisplayDevice* device : m_checked) {
        for (;;) {
            int orientation = 0;
            if (m_orientation(device, &orientation) >= 0) {
                break;
            }
            clock.Sleep(kRestartPollMs);
            if (clock.TickCount64() - start >= kRestartBudgetMs) {
                return -1;
            }
        }
        if (ConnectionMode != kConnectionModeOffline) {
            RereadPositionSize(device);
        }
    }
    return 0;
}

// Every display is served through the current display's control. With no current display or no
// control there is nothing to send, and that counts as success.
int CLayoutJobs::RefreshDisplaysAfterApply(const std::vector<CDisplayDevice*>& displays)
{
    CDisplayCommandControl* control = m_current ? m_current->GetCommandControl() : nullptr;
    if (control == nullptr) {
        return kOk;
    }
    const int modelType = ModelType;
    const bool reselectInput = modelType != 1 && modelType != 2 && modelType != 3 && modelType != 33 && modelType != 34;
    for (CDisplayDevice* device : displays) {
        const std::optional<int> pattern = device->GetPatternType();
        if (!pattern || *pattern == kPatternOff) {
            continue;
        }
        // The input the display shows, asked in this job before its pattern is sent (a remote may
        // have switched it since the program last asked, and the held one would move the display
        // off it): the re-read's answer where it asked, else one question here.
        std::optional<int> shown;
        if (reselectInput) {
            const auto asked = m_askedInput.find(device);
            shown = asked != m_askedInput.end() ? std::optional<int>(asked->second) : AskShownInput(*control, device);
        }
        // The pattern goes out before the input is selected again, so the input must already be
        // known at this point.
        control->SetTestPattern(device, 1, *pattern, 1.0F);
        if (!reselectInput) {
            continue;
        }
        if (shown) {
            SelectShownInput(*control, device, *shown);
            continue;
        }
        // A display that does not say gets the input the program holds.
        if (const std::optional<int> held = HeldInput(device)) {
            control->SetInput(device, *held, true);
        }
    }
    m_askedInput.clear();
    return kOk;
}
