/*
 * Gives each display its own light model and bridge, and answers a reading by picking the display
 * with the newest pattern change, syncing its model and measuring it, all under one mutex.
 */
#include "sim/simwallmeter.h"

#include "sim/simdisplay.h"
#include "sim/simphotometricbridge.h"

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
    // Declared last because it is built from the two members above, and members are initialised in
    // declaration order.
    CSimPhotometricBridge bridge;
};

CSimWallMeter::CSimWallMeter(const std::vector<CSimDisplay*>& displays)
{
    for (CSimDisplay* display : displays)
        m_spots.push_back(std::make_unique<Spot>(*display));
}

CSimWallMeter::~CSimWallMeter() = default;

void CSimWallMeter::FollowPattern()
{
    uint64_t latest = 0;
    for (size_t i = 0; i < m_spots.size(); ++i) {
        const uint64_t sequence = m_spots[i]->display.PatternSequence();
        // Strictly greater, so displays at sequence 0 never win: sequences 0, 7, 3 select index 1,
        // and all zeros leave the meter where it was.
        if (sequence > latest) {
            latest = sequence;
            m_measured = i;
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
