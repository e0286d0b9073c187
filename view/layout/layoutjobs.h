#pragma once
// The jobs that turn an edited wall layout into tiling records on the displays: Apply (also behind
// the two auto-setup buttons and the wizard's store-only apply), Initialize, the wait for displays
// that restart after a layout change, and the refresh of patterns and inputs afterwards. A job
// works on the values the layout panel handed it before it started, so it can run on a wait
// dialog's worker thread without touching a widget; the conflict marks it clears are given back
// in its tile list for the panel to show on the user-interface thread.

#include "view/layout/layoutgeometry.h"

#include <functional>
#include <map>
#include <vector>

class CDisplayCommandControl;
class CDisplayDevice;

struct LayoutJobTile {
    CDisplayDevice* device = nullptr;
    int position = 0;
    bool conflict = false;
};

class CLayoutJobs {
public:
    // Job results.
    static constexpr int kOk = 0;
    static constexpr int kRefused = -1;
    static constexpr int kNoAnswer = -2;
    // Total budget of the wait for displays that restart after a layout change.
    static constexpr uint64_t kRestartBudgetMs = 120000;
    static constexpr uint32_t kRestartPollMs = 5000;

    // The second-generation operations no other generation has; by default the program's
    // second-generation control. Tests replace them.
    using TilingSender = std::function<int(CDisplayDevice*, const tagTilingInfo&)>;
    using OrientationQuery = std::function<int(CDisplayDevice*, int*)>;

    CLayoutJobs(std::vector<LayoutJobTile> tiles, const LayoutPanelValues& panel);

    void SetControls(CDisplayCommandControl* firstGeneration, CDisplayCommandControl* secondGeneration);
    void SetExpansionSender(TilingSender sender) { m_expansion = std::move(sender); }
    void SetOrientationQuery(OrientationQuery query) { m_orientation = std::move(query); }
    // The displays the restart wait polls (the checked displays).
    void SetCheckedDisplays(std::vector<CDisplayDevice*> displays) { m_checked = std::move(displays); }
    // The display whose command control re-sends patterns and inputs.
    void SetCurrentDisplay(CDisplayDevice* device) { m_current = device; }

    int ApplyLayoutJob(bool onlyChecked, bool send, bool autoSetup);
    int InitializeLayoutJob();
    int WaitForDisplaysAfterApply();
    int RefreshDisplaysAfterApply(const std::vector<CDisplayDevice*>& displays);

    const std::vector<LayoutJobTile>& Tiles() const { return m_tiles; }

private:
    int SendRecord(CDisplayCommandControl* control, CDisplayDevice* device, const tagTilingInfo& record);
    void StoreAndReread(CDisplayDevice* device, const tagTilingInfo& record);
    // Reads the display's position and size again, noting the input it reported on the way.
    void RereadPositionSize(CDisplayDevice* device);
    static bool IsFirstGenerationLayout();

    std::vector<LayoutJobTile> m_tiles;
    LayoutPanelValues m_panel;
    CDisplayCommandControl* m_first = nullptr;
    CDisplayCommandControl* m_second = nullptr;
    TilingSender m_expansion;
    OrientationQuery m_orientation;
    std::vector<CDisplayDevice*> m_checked;
    CDisplayDevice* m_current = nullptr;
    // The input each display reported in this job's re-read of its position and size, before its
    // pattern is sent again: the refresh selects that one without asking again.
    std::map<CDisplayDevice*, int> m_askedInput;
};

// The values LastLayoutSettings holds: the layout last read or applied, for the whole run. Written
// by the layout editor and by the adjustment wizard; read from any thread.
struct LayoutSettings {
    int h = 0;
    int v = 0;
    int orientation = 0;
    int frameCompensation = 0;
    int bezelH = 0;
    int bezelV = 0;
    int frameControl = 0;
    int reverseScan = 0;
    bool operator==(const LayoutSettings&) const = default;
};
LayoutSettings GetLastLayoutSettings();
void SetLastLayoutSettings(const LayoutSettings& settings);
LayoutSettings LayoutSettingsFrom(const LayoutPanelValues& panel);
