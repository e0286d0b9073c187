#include "sim/simwallmeter.h"

#include "sim/simdisplay.h"
#include "sim/simphotometricbridge.h"

namespace {

// The pattern generator's word ("PTN1" and the colour) while it shows a colour, empty otherwise.
std::string PatternWord(const CSimDisplay& display)
{
    const SimDisplayState state = display.State();
    const auto found = state.values.find("$SP");
    if (found != state.values.end() && found->second.compare(0, 4, "PTN1") == 0)
        return found->second;
    return {};
}

}  // namespace

struct CSimWallMeter::Spot {
    explicit Spot(CSimDisplay& display)
        : display(display),
          light(display.UsesBinaryFrames() ? SimPhotometricDisplay::Generation::First
                                           : SimPhotometricDisplay::Generation::Second),
          bridge(display, light)
    {
    }
    CSimDisplay& display;
    SimPhotometricDisplay light;
    CSimPhotometricBridge bridge;
    std::string seenPattern;
};

CSimWallMeter::CSimWallMeter(const std::vector<CSimDisplay*>& displays)
{
    for (CSimDisplay* display : displays)
        m_spots.push_back(std::make_unique<Spot>(*display));
}

CSimWallMeter::~CSimWallMeter() = default;

void CSimWallMeter::FollowPattern()
{
    for (size_t i = 0; i < m_spots.size(); ++i) {
        Spot& spot = *m_spots[i];
        std::string pattern = PatternWord(spot.display);
        if (pattern != spot.seenPattern) {
            if (!pattern.empty())
                m_measured = i;
            spot.seenPattern = std::move(pattern);
        }
    }
}

SimXyz CSimWallMeter::Measure()
{
    std::lock_guard lock(m_mutex);
    if (m_spots.empty())
        return {};
    FollowPattern();
    Spot& spot = *m_spots[m_measured];
    spot.bridge.Sync();
    return spot.light.Measure();
}

size_t CSimWallMeter::MeasuredIndex() const
{
    std::lock_guard lock(m_mutex);
    return m_measured;
}
