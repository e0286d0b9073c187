// A Load all builds each display's list when its turn comes, from what the program holds for the
// display. A load whose link failed inside the eco-off switches around a white balance left the
// program holding the switches (eco mode 0, the on-screen display off) as the display's own
// values: the next load left out the switches around each of the entry's white balances (on a
// model-type 20 entry 261 of 1,175 requests), told nothing, and left the on-screen display off.
// The next load is whole: the same requests as a load of a display never failed, ending with the
// display as such a load leaves it. Simulated display on the loopback block 127.0.119.x.

#include "tests/model/command/savetablesupport.h"

#include "model/command/wallload.h"
#include "model/command/wallreader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace savetest;

class LoadHeldEco : public SessionFixture {
protected:
    // The file's entry loaded onto the device as Load all loads it.
    CWallReader::Outcome Load(CDisplayDevice* device, const CDisplayDevice* entry)
    {
        m_wall->Display(0).ClearReceived();
        CWallReader reader;
        return reader
            .Run({device},
                 [&](CDisplayDevice* display, const std::function<void(double)>& progress) {
                     return SendLoadEntries(display, {const_cast<CDisplayDevice*>(entry)}, {}, true, progress);
                 })
            .front();
    }
};

TEST_F(LoadHeldEco, ALoadAfterOneWhoseLinkFailedInsideTheEcoSwitchesIsWhole)
{
    const ScopedModelType model(20);
    ASSERT_NO_FATAL_FAILURE(StartDisplay(20, "127.0.119.1"));
    CDisplayDevice* device = OpenDevice();
    const WallSaveResult saved = ReadAndSave(device, false, m_path);
    ASSERT_EQ(saved.savedWhole, 1U) << Named(saved);
    const std::unique_ptr<CDisplayDeviceDeserializer> file = OpenReader(m_path);
    ASSERT_EQ(file->Read(), 0);
    const CDisplayDevice* entry = file->GetDevice(0);

    const CWallReader::Outcome whole = Load(device, entry);
    ASSERT_EQ(whole.failure, 0);
    ASSERT_EQ(whole.result, 0);
    const std::vector<std::vector<uint8_t>> wholeRequests = m_wall->Display(0).Received();
    const SimDisplayState wholeState = m_wall->Display(0).State();
    const auto eco = wholeState.values.find("QSU:ECS");
    ASSERT_TRUE(eco != wholeState.values.end() && eco->second == "1");

    // The link fails as the first eco switch after a white balance's first eco-off switch reaches
    // the display: the one back on (the display takes it, the program hears no answer), or the
    // next switch off (the display stays off).
    size_t firstOff = 0;
    while (firstOff < wholeRequests.size() && std::string(wholeRequests[firstOff].begin(),
                                                          wholeRequests[firstOff].end()) != "00SSU:ECS0\r")
        ++firstOff;
    ASSERT_LT(firstOff, wholeRequests.size());
    const auto nextEco = [&](const char* value) {
        size_t at = firstOff + 1;
        while (at < wholeRequests.size() &&
               std::string(wholeRequests[at].begin(), wholeRequests[at].end()) != std::string("00SSU:ECS") + value + "\r")
            ++at;
        return at;
    };
    for (const size_t failAt : {nextEco("1"), nextEco("0")}) {
        SCOPED_TRACE("the link fails at request " + std::to_string(failAt + 1));
        ASSERT_LT(failAt, wholeRequests.size());
        m_wall->Display(0).UpdateState([&](SimDisplayState& s) { s = wholeState; });
        SimFault fault;
        fault.kind = SimFaultKind::Close;
        fault.times = 1;
        fault.afterRequests = static_cast<int>(failAt);
        m_wall->Display(0).SetFault(fault);
        const CWallReader::Outcome failed = Load(device, entry);
        m_wall->Display(0).SetFault(SimFault{});
        ASSERT_NE(failed.failure, 0);
        ASSERT_EQ(m_wall->Display(0).Received().size(), failAt + 1);

        const CWallReader::Outcome next = Load(device, entry);
        EXPECT_EQ(next.failure, 0);
        EXPECT_EQ(next.result, 0);
        EXPECT_EQ(m_wall->Display(0).Received().size(), wholeRequests.size());
        EXPECT_TRUE(m_wall->Display(0).Received() == wholeRequests);
        EXPECT_EQ(Changed(wholeState, m_wall->Display(0).State()), "");
    }
}

}  // namespace
