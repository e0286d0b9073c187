#pragma once
// What the settings-page tests share: a command manager that keeps every queued batch and sends
// nothing, and a fixture with a sub-control panel whose other-settings page is the real one.

#include "app/displaycodes.h"
#include "app/modelcatalog.h"
#include "model/command/displaycommandmanager.h"
#include "model/pellardisplaydevice.h"
#include "tests/view/mainwindow/mainwindowtestsupport.h"
#include "view/settings/subcontrolpanel.h"
#include "view/settings/subothermirelpanel.h"
#include "view/settings/subotherpellarpanel.h"

#include <QComboBox>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// Keeps the batches (each as its request texts) and answers like an idle manager.
class BatchSink : public IDisplayCommands {
public:
    std::vector<std::vector<std::string>> batches;

    int StartCompletion(CompletionCallback, void*) override { return 0; }
    int StopCompletion() override { return 0; }
    bool IsCompletionRunning() const override { return false; }
    bool IsCompletionIdle() const override { return true; }
    bool WaitUntilIdle(uint32_t) override { return true; }
    int StartSender() override { return 0; }
    int StopSender() override { return 0; }
    void SetHandOverListener(std::function<void()>) override {}
    int RegisterDisplay(CDisplayProperty*) override { return 0; }
    int UnregisterDisplay(CDisplayProperty*) override { return 0; }
    void SelectDisplay(CDisplayProperty*) override {}
    int QueueBatch(CDisplayDevice*, const CommandInfoList& batch) override
    {
        std::vector<std::string> requests;
        for (const _CommandInfo& record : batch) {
            requests.emplace_back(reinterpret_cast<const char*>(record.request.data()), static_cast<size_t>(record.requestLength));
        }
        batches.push_back(std::move(requests));
        return 0;
    }
    // Nothing comes back from a sink: the polls run out.
    int QueueBatchAndCollect(CDisplayDevice* device, const CommandInfoList& batch, uint32_t, int, uint32_t) override
    {
        QueueBatch(device, batch);
        return 1;
    }
    CommandHistory& History() override { return GetDisplayCommandManager().GetSendMgr().History(); }
};

// The codes of a table in its order.
inline std::vector<int> CodesOf(OsdOptionTable table)
{
    std::vector<int> codes;
    for (const OsdOption& option : table) {
        codes.push_back(option.code);
    }
    return codes;
}

inline bool BatchHas(const std::vector<std::string>& batch, const std::string& text)
{
    for (const std::string& request : batch) {
        if (request.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// Builds the sub-control panel of the current model type into panel (its message boxes from
// boxes) and returns its page of type Page, initialised.
template <typename Page>
Page& MakeSubPanelPage(std::unique_ptr<CSubControlPanel>& panel, IDisplayCommands& commands, ScriptedBoxes& boxes)
{
    panel = std::make_unique<CSubControlPanel>(commands, nullptr);
    panel->messageBox = boxes.Box();
    panel->InitDialog();
    for (CSubPanelBase* page : panel->Pages()) {
        if (auto* found = dynamic_cast<Page*>(page)) {
            found->InitDialog();
            return *found;
        }
    }
    ADD_FAILURE() << "no such page";
    throw std::runtime_error("no page");
}

class SettingsPageTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        ConnectDisplayCommands(GetDisplayDeviceManager());
    }

    // A display with a known backup-input state as the current one.
    CPellarDisplayDevice& AddCurrentDisplay(int id = 1)
    {
        auto& display = static_cast<CPellarDisplayDevice&>(*AddDevice(id));
        display.SelectInput(GetFirstInputCode());
        GetDisplayDeviceManager().SetCurrentDevice(&display);
        return display;
    }

    // Every value of the position group known on the display, sizes editable.
    static void KnowGeometry(CPellarDisplayDevice& display)
    {
        display.SetHorizontalPosition(5);
        display.SetVerticalPosition(6);
        display.SetHorizontalSize(7);
        display.SetVerticalSize(8);
        display.Set11PixelMode(0);
        display.SetOverScan(1);
    }

    static int GetFirstInputCode() { return GetInputFamilyBase(GetInputFamily()); }

    // Builds the sub-control panel and returns its other-settings page (of type Page).
    template <typename Page = CSubOtherPellarPanel>
    Page& MakePage()
    {
        return MakeSubPanelPage<Page>(m_panel, m_commands, m_boxes);
    }

    // The other-settings page shown as the current tab (model group 4: its third tab) and refreshed.
    CSubOtherPellarPanel& ShowOtherPage()
    {
        CSubOtherPellarPanel& page = MakePage();
        m_panel->SelectTabAsUser(2);
        page.UpdateFromDevice();
        return page;
    }

    static QComboBox* Combo(CSettingsPageBase& page, int id) { return page.ControlAs<QComboBox>(id); }
    static std::vector<int> Codes(QComboBox* combo)
    {
        std::vector<int> codes;
        for (int i = 0; i < combo->count(); ++i) {
            codes.push_back(static_cast<int>(combo->itemData(i).toLongLong()));
        }
        return codes;
    }
    static int Shown(QComboBox* combo) { return static_cast<int>(combo->currentData().toLongLong()); }

    BatchSink m_sink;
    RecordingCommands m_commands{m_sink};
    ScriptedBoxes m_boxes;
    std::unique_ptr<CSubControlPanel> m_panel;
};
