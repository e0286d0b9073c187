// The backup-input walk of a save holds only what it read. A type-15 display refuses the query of
// one input-change mode's backup inputs during the exit save of every input; the next Save all,
// without a Reload, asks that mode again and writes its backup inputs as the display holds them.
// Refused every time, each save names the display. The healthy side: after a whole walk the next
// Save all walks nothing again. Simulated displays on the loopback blocks 127.0.187.x and
// 127.0.171.x.

#include "tests/model/command/savetablesupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <sstream>
#include <string>

namespace {

using namespace savetest;

class BackupWalk : public SessionFixture {
protected:
    void Start(const std::string& address)
    {
        ASSERT_NO_FATAL_FAILURE(StartDisplay(15, address));
        // What the display holds in each mode, unlike in the other.
        m_wall->Display(0).UpdateState([](SimDisplayState& s) {
            s.values["QBI:QIC"] = "HM1DV10";
            s.values["QBI:NOR"] = "DV1HM10";
        });
        // The display's own backup values, as a whole save of a fresh device writes them.
        const std::string reference = m_path + ".reference";
        ASSERT_EQ(ReadAndSave(OpenDevice(), true, reference).savedWhole, 1U);
        m_reference = BackupValues(ReadBytes(reference));
        std::remove(reference.c_str());
        ASSERT_NE(m_reference.find("{InputChangeMode=Normal}/PrimaryBackupInput="), std::string::npos) << m_reference;
        ASSERT_NE(m_reference.find("{InputChangeMode=Normal}/SecondaryBackupInput="), std::string::npos)
            << m_reference;
        m_session = OpenDevice();
        m_sessions = {m_session};
        m_session->RefreshDeviceInfo();
        m_session->RefreshPictureSettings();
    }

    // The display refuses the backup-input query while it is in the Normal mode, times times.
    void RefuseNormal(int times)
    {
        CSimDisplay& display = m_wall->Display(0);
        const SimTextHandler own = display.TextHandler("QBI");
        display.SetTextHandler("QBI", [own, refused = m_refused, times](SimDisplayState& s, const SimTextRequest& r) {
            if (!r.parameter.empty() || s.values["QBI:MODE"] != "NOR" || (times >= 0 && *refused >= times))
                return own(s, r);
            ++*refused;
            SimTextResult result;
            result.error = "ERR2";
            return result;
        });
    }

    // The backup-input values of the file's entry, one a line.
    static std::string BackupValues(const std::string& file)
    {
        std::string text;
        for (const std::string& value : Values(OnlyEntry(file)))
            if (value.find("BackupInputSetting") != std::string::npos)
                text += value.substr(value.find("BackupInputSetting")) + "\n";
        return text;
    }

    // The requests of the backup-input walk the display got since it was cleared.
    size_t WalkRequests() const
    {
        size_t count = 0;
        for (const auto& frame : m_wall->Display(0).Received()) {
            const std::string text(frame.begin(), frame.end());
            count += text.find("QBI") != std::string::npos || text.find("SBI") != std::string::npos ? 1 : 0;
        }
        return count;
    }

    ScopedModelType m_model{15};
    std::string m_reference;
    std::shared_ptr<std::atomic<int>> m_refused = std::make_shared<std::atomic<int>>(0);
};

TEST_F(BackupWalk, AModeRefusedOnceIsAskedByTheNextSaveAll)
{
    ASSERT_NO_FATAL_FAILURE(Start("127.0.187.1"));
    RefuseNormal(1);
    ASSERT_EQ(SaveWallOnto(SaveKind::ExitEvery, m_path).result, 0);
    ASSERT_EQ(*m_refused, 1);

    const WallSaveResult save = SaveWallOnto(SaveKind::SaveAll, m_path);
    EXPECT_EQ(save.result, 0);
    EXPECT_EQ(save.savedWhole, 1U) << Named(save);
    EXPECT_EQ(BackupValues(ReadBytes(m_path)), m_reference);
}

// Refused every time, the mode's backup inputs are never read: each save names the display, and
// what the file holds of the backup inputs is still the display's own.
TEST_F(BackupWalk, AModeRefusedEveryTimeNamesTheDisplayInEachSave)
{
    ASSERT_NO_FATAL_FAILURE(Start("127.0.171.200"));
    RefuseNormal(-1);
    for (const SaveKind kind : {SaveKind::ExitEvery, SaveKind::SaveAll}) {
        SCOPED_TRACE(kind == SaveKind::ExitEvery ? "exit save of every input" : "the next Save all");
        const int refusedBefore = *m_refused;
        const WallSaveResult save = SaveWallOnto(kind, m_path);
        EXPECT_EQ(save.result, 0);
        EXPECT_GT(*m_refused, refusedBefore);
        EXPECT_EQ(save.savedWhole, 0U);
        EXPECT_EQ(save.notSaved.size(), 1U);
        for (const WallSaveNote& note : save.notSaved)
            EXPECT_EQ(note.display, 0U);
        std::string foreign;
        std::istringstream written(BackupValues(ReadBytes(m_path)));
        for (std::string line; std::getline(written, line);)
            if (m_reference.find(line + "\n") == std::string::npos)
                foreign += line + "\n";
        EXPECT_EQ(foreign, "");
    }
}

TEST_F(BackupWalk, AWholeWalkIsNotWalkedAgainByTheNextSaveAll)
{
    ASSERT_NO_FATAL_FAILURE(Start("127.0.187.3"));
    ASSERT_EQ(SaveWallOnto(SaveKind::ExitEvery, m_path).result, 0);
    m_wall->Display(0).ClearReceived();

    const WallSaveResult save = SaveWallOnto(SaveKind::SaveAll, m_path);
    EXPECT_EQ(save.result, 0);
    EXPECT_EQ(save.savedWhole, 1U) << Named(save);
    EXPECT_EQ(WalkRequests(), 0U);
    EXPECT_EQ(BackupValues(ReadBytes(m_path)), m_reference);
}

}  // namespace
