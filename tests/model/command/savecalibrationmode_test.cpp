// A save leaves the display's white-balance calibration mode as it found it. The program reads the
// display as a connect reads it (in the rows after a Reload it saves it once, clears what it held
// and reads it again as File > Reload does); then calibration mode is switched on at the display,
// as its remote switches it, without the program knowing; then a save reads and saves the display.
// Afterwards the display, asked over its own protocol, is still in calibration mode and holds what
// it held before. The faulty side: a display that does not answer whether it is in calibration
// mode is asked once a save and left as the save always left it, out of calibration mode.
// Load all starts and ends calibration mode around each white balance without asking
// (LoadCalibrationMode): the display, in calibration mode or not, ends holding the file's values
// and out of calibration mode, also after the program's own job whose link was lost as calibration
// mode started left it in the mode.
// Simulated displays on the loopback blocks 127.0.183.x (saves) and 127.0.144.x (loads).

#include "tests/model/command/savetablesupport.h"

#include "model/command/wallload.h"
#include "model/command/wallreader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace savetest;

struct CalibrationRow {
    std::string name;
    int modelType;
    SaveKind kind;
    // Saved once, then read again as File > Reload reads it, before the change.
    bool afterReload;
    int address;  // 127.0.183.address
};

void PrintTo(const CalibrationRow& row, std::ostream* out)
{
    *out << row.name;
}

// What the calibration tables share: the display's calibration mode switched and asked.
class CalibrationFixture : public SessionFixture {
protected:
    // Calibration mode switched at the display, as its remote switches it: no request on the wire.
    void AtTheDisplay(const std::string& value)
    {
        const SimTextHandler handler = m_wall->Display(0).TextHandler("VWB");
        std::string error;
        m_wall->Display(0).UpdateState([&](SimDisplayState& s) { error = Switched(handler, s, value); });
        ASSERT_EQ(error, "");
    }

    // The display's own handler switching calibration mode in state s (or the setting of another
    // set command and item, "VPC" "MEN"): its error word, if any.
    static std::string Switched(const SimTextHandler& handler, SimDisplayState& s, const std::string& value,
                                const std::string& command = "VWB", const std::string& item = "CAL")
    {
        SimTextRequest request;
        request.text = command + ":" + item + value;
        request.command = command;
        request.parameter = item + value;
        return handler(s, request).error;
    }

    // The display's answer to the calibration-mode query, over its own protocol.
    std::string AskedCalibration()
    {
        SimTextRequest request;
        request.text = "QWB:CAL";
        request.command = "QWB";
        request.parameter = "CAL";
        const SimResponse response = m_wall->Display(0).RespondText(request, true);
        return std::string(response.bytes.begin(), response.bytes.end());
    }

    // The display refuses the calibration-mode query from now on, as one that does not know it.
    void RefuseCalibrationQuery()
    {
        CSimDisplay& display = m_wall->Display(0);
        const SimTextHandler own = display.TextHandler("QWB");
        display.SetTextHandler("QWB", [own](SimDisplayState& s, const SimTextRequest& r) {
            if (r.parameter.rfind("CAL", 0) != 0)
                return own(s, r);
            SimTextResult refused;
            refused.error = "ERR3";
            return refused;
        });
    }

    size_t CalibrationQueries() const
    {
        size_t count = 0;
        for (const auto& frame : m_wall->Display(0).Received())
            count += QueryOf(frame) == "QWB:CAL" ? 1 : 0;
        return count;
    }
};

class SaveCalibrationMode : public CalibrationFixture, public ::testing::WithParamInterface<CalibrationRow> {
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        const CalibrationRow& row = GetParam();
        m_model = std::make_unique<ScopedModelType>(row.modelType);
        ASSERT_NO_FATAL_FAILURE(StartDisplay(row.modelType, "127.0.183." + std::to_string(row.address)));
        // The display has answered every query of a save once: a value it fills on its first
        // asking is no change.
        ASSERT_EQ(Save(false).result, 0);
        m_session = OpenDevice();
        m_sessions = {m_session};
        ReadAsConnect();
        if (row.afterReload) {
            ASSERT_EQ(SaveWallOnto(SaveKind::SaveAll, m_path).result, 0);
            m_session->ClearAllSettings();
            m_session->ClearDeviceInfo();
            ReadAsConnect();
        }
    }

    // The read of a connect (and of File > Reload).
    void ReadAsConnect()
    {
        m_session->RefreshDeviceInfo();
        m_session->RefreshPictureSettings();
    }

    std::unique_ptr<ScopedModelType> m_model;
};

TEST_P(SaveCalibrationMode, CalibrationModeOnAtTheDisplayStaysOn)
{
    ASSERT_NO_FATAL_FAILURE(AtTheDisplay("1"));
    const std::string asked = AskedCalibration();
    ASSERT_NE(asked.find("CAL1"), std::string::npos) << asked;
    const SimDisplayState before = m_wall->Display(0).State();
    m_wall->Display(0).ClearReceived();

    const WallSaveResult save = SaveWallOnto(GetParam().kind, m_path);
    EXPECT_EQ(save.result, 0);
    EXPECT_EQ(save.savedWhole, 1U) << Named(save);

    EXPECT_EQ(Changed(before, m_wall->Display(0).State()), "");
    EXPECT_EQ(AskedCalibration(), asked);
    // Asked once, before anything switched it.
    EXPECT_EQ(CalibrationQueries(), 1U);
}

TEST_P(SaveCalibrationMode, UnansweredCalibrationModeIsAskedOnceAndTheSaveEndsItAsBefore)
{
    CSimDisplay& display = m_wall->Display(0);
    RefuseCalibrationQuery();
    const SimDisplayState before = display.State();
    display.ClearReceived();

    const WallSaveResult save = SaveWallOnto(GetParam().kind, m_path);
    EXPECT_EQ(save.result, 0);
    EXPECT_EQ(save.savedWhole, 1U) << Named(save);

    EXPECT_EQ(Changed(before, display.State()), "");
    EXPECT_EQ(CalibrationQueries(), 1U);
}

std::vector<CalibrationRow> Rows()
{
    std::vector<CalibrationRow> rows;
    int address = 1;
    for (const int type : {4, 5, 20, 24}) {
        const std::string name = "Type" + std::to_string(type);
        rows.push_back({name + "SaveAllAfterConnect", type, SaveKind::SaveAll, false, address++});
        rows.push_back({name + "SaveAllAfterReload", type, SaveKind::SaveAll, true, address++});
        rows.push_back({name + "ExitSaveOfCurrentInputs", type, SaveKind::ExitCurrent, false, address++});
        rows.push_back({name + "ExitSaveOfEveryInput", type, SaveKind::ExitEvery, false, address++});
    }
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Saves, SaveCalibrationMode, ::testing::ValuesIn(Rows()),
                         [](const ::testing::TestParamInfo<CalibrationRow>& info) { return info.param.name; });

// How the display is in calibration mode when the load comes: not, switched on at the display as
// its remote switches it, or left in it by the program's own job whose link was lost as its start
// of calibration mode reached the display (a Load all, or Save all's read).
enum class FoundIn { NotInIt, SwitchedAtTheDisplay, LeftByALostLoad, LeftByALostSave };

struct LoadCalibrationRow {
    std::string name;
    int modelType;
    FoundIn found;
    bool answered;  // the display answers the calibration-mode query
    int address;    // 127.0.144.address
};

void PrintTo(const LoadCalibrationRow& row, std::ostream* out)
{
    *out << row.name;
}

class LoadCalibrationMode : public CalibrationFixture, public ::testing::WithParamInterface<LoadCalibrationRow> {
protected:
    // The file's entry loaded onto device as Load all loads it, the link closed as the first start
    // of calibration mode arrives when lostOnStart (the display takes it).
    CWallReader::Outcome Load(CDisplayDevice* device, const CDisplayDevice* entry, bool lostOnStart = false)
    {
        return Run(device, lostOnStart, [entry](CDisplayDevice* target, const std::function<void(double)>& progress) {
            return SendLoadEntries(target, {const_cast<CDisplayDevice*>(entry)}, {}, true, progress);
        });
    }

    // Save all's read of device, the link closed as the first start of calibration mode arrives.
    CWallReader::Outcome LostSaveRead(CDisplayDevice* device)
    {
        return Run(device, true, [](CDisplayDevice* target, const std::function<void(double)>& progress) {
            return ReadDisplayForSave(target, false, progress);
        });
    }

private:
    CWallReader::Outcome Run(CDisplayDevice* device, bool lostOnStart, const CWallReader::Job& job)
    {
        return RunLinkLostOn(m_wall->Display(0), device, lostOnStart ? "VWB:CAL1" : nullptr, job);
    }
};

// The file: the display saved. Then its contrast is changed and the display put in calibration
// mode (or not) as the row has it, and Load all loads the file. Load all starts and ends
// calibration mode around each white balance without asking the display: the display holds the
// file's values and is out of calibration mode, also one the program's own failed job left in it.
TEST_P(LoadCalibrationMode, LoadAllEndsCalibrationMode)
{
    const LoadCalibrationRow& row = GetParam();
    const ScopedModelType model(row.modelType);
    ASSERT_NO_FATAL_FAILURE(StartDisplay(row.modelType, "127.0.144." + std::to_string(row.address)));
    CSimDisplay& display = m_wall->Display(0);
    ASSERT_EQ(Save(false).result, 0);
    const std::unique_ptr<CDisplayDeviceDeserializer> file = OpenReader(m_path);
    ASSERT_TRUE(file->Read() == 0 && file->GetDeviceCount() == 1);
    SimDisplayState expected = display.State();
    ASSERT_NE(AskedCalibration().find("CAL0"), std::string::npos) << AskedCalibration();

    m_session = OpenDevice();
    ASSERT_NO_FATAL_FAILURE(ChangeContrast(23));
    if (row.found == FoundIn::SwitchedAtTheDisplay) {
        ASSERT_NO_FATAL_FAILURE(AtTheDisplay("1"));
    }
    CDisplayDevice* device = OpenDevice();
    if (row.found != FoundIn::LeftByALostSave) {
        ASSERT_GE(GetCacheManager().ReadAllSettings(device, 0), 0);
    }
    if (row.found == FoundIn::LeftByALostLoad || row.found == FoundIn::LeftByALostSave) {
        const CWallReader::Outcome lost =
            row.found == FoundIn::LeftByALostLoad ? Load(device, file->GetDevice(0), true) : LostSaveRead(device);
        ASSERT_NE(lost.failure, 0);
        std::vector<std::string> linkLost;
        device->TakeLeftSwitched(&linkLost);
        EXPECT_NE(std::find(linkLost.begin(), linkLost.end(), "WhiteBalanceCalibration=ON"), linkLost.end());
        ASSERT_NE(AskedCalibration().find("CAL1"), std::string::npos) << AskedCalibration();
        // The load ends on the picture mode the display shows when it begins, which a save's
        // walk through the picture modes may have left another.
        const std::string shown = display.State().values.at("QPC:MEN");
        ASSERT_EQ(Switched(display.TextHandler("VPC"), expected, shown, "VPC", "MEN"), "");
    }
    if (!row.answered)
        RefuseCalibrationQuery();
    display.ClearReceived();
    const CWallReader::Outcome outcome = Load(device, file->GetDevice(0));
    EXPECT_EQ(outcome.failure, 0);
    EXPECT_EQ(outcome.result, 0);
    EXPECT_EQ(Changed(expected, display.State()), "");
    if (row.answered) {
        EXPECT_NE(AskedCalibration().find("CAL0"), std::string::npos) << AskedCalibration();
    }
    EXPECT_EQ(CalibrationQueries(), 0U);
}

std::vector<LoadCalibrationRow> LoadRows()
{
    std::vector<LoadCalibrationRow> rows;
    int address = 1;
    for (const int type : {4, 5, 20, 24}) {
        for (const bool inCalibration : {true, false}) {
            for (const bool answered : {true, false}) {
                std::string name = "Type";
                name.append(std::to_string(type))
                    .append(inCalibration ? "InCalibrationMode" : "NotInIt")
                    .append(answered ? "Answered" : "Refused");
                rows.push_back({name, type, inCalibration ? FoundIn::SwitchedAtTheDisplay : FoundIn::NotInIt,
                                answered, address++});
            }
        }
    }
    for (const int type : {4, 20}) {
        const std::string name = "Type" + std::to_string(type);
        rows.push_back({name + "LeftInItByALoadWhoseLinkWasLost", type, FoundIn::LeftByALostLoad, true, address++});
        rows.push_back({name + "LeftInItByASaveWhoseLinkWasLost", type, FoundIn::LeftByALostSave, true, address++});
    }
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Loads, LoadCalibrationMode, ::testing::ValuesIn(LoadRows()),
                         [](const ::testing::TestParamInfo<LoadCalibrationRow>& info) { return info.param.name; });

}  // namespace
