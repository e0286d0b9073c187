// A batch sent by the sender thread is in the undo-redo history by the time its records can be
// taken: whoever refreshes Undo and Redo from a record finds the change to undo. Against the
// simulated display over loopback TCP (block 127.0.227.x).

#include "app/appglobals.h"
#include "control/commandsendmgr.h"
#include "control/connectionsettings.h"
#include "sim/simdisplaywall.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

_CommandInfo TextRecord(const std::string& text)
{
    const std::string frame = "\x02" + text + "\x03";
    _CommandInfo record;
    std::copy(frame.begin(), frame.end(), record.request.begin());
    record.requestLength = static_cast<int>(frame.size());
    // The set frame is its own undo frame: no read-back.
    record.undoFlag = 1;
    return record;
}

std::string RequestText(const _CommandInfo& record)
{
    return std::string(record.request.begin() + 1, record.request.begin() + record.requestLength - 1);
}

// A connection to the first display of a LAN wall on loopback at address.
class OneDisplayWall {
public:
    explicit OneDisplayWall(const char* address)
    {
        SimWallConfig config;
        config.firstAddress = address;
        config.port = 0;
        config.udpPort = -1;
        wall = std::make_unique<CSimDisplayWall>(config);
        std::string error;
        started = wall->Start(error);
        EXPECT_TRUE(started) << error;
        ConnectionSettings settings;
        settings.SetLan(wall->Endpoint(0).Address(), wall->Endpoint(0).Port(), "", "", 2000);
        EXPECT_EQ(connection.OpenLan(settings), 0);
        connection.SetSerialNumber(1);
    }

    std::unique_ptr<CSimDisplayWall> wall;
    CDisplayProperty connection{4};
    bool started = false;
};

}  // namespace

TEST(SendBatchHistory, RecordsAreHandedOnWithTheirBatchAlreadyInTheHistory)
{
    ScopedModelType model(4);
    SimWallConfig config;
    config.firstAddress = "127.0.227.1";
    config.port = 0;
    config.udpPort = -1;
    CSimDisplayWall wall(config);
    std::string error;
    ASSERT_TRUE(wall.Start(error)) << error;
    CDisplayProperty connection(4);
    ConnectionSettings settings;
    settings.SetLan(wall.Endpoint(0).Address(), wall.Endpoint(0).Port(), "", "", 2000);
    ASSERT_EQ(connection.OpenLan(settings), 0);
    connection.SetSerialNumber(1);
    CCommandSendMgr manager;
    ASSERT_EQ(manager.RegisterDisplay(&connection), 0);

    // What a listener on the records sees of the history at the moment each batch's records
    // become available (on the sender thread, before anything else can run there).
    std::mutex lock;
    std::vector<std::pair<int, bool>> seen;
    manager.SetCompletionListener([&] {
        const std::lock_guard guard(lock);
        seen.emplace_back(manager.History().GetPosition(), manager.History().CanUndo());
    });
    ASSERT_EQ(manager.Start(), 0);
    manager.QueueBatch({TextRecord("VPC:BLT050")});
    manager.QueueBatch({TextRecord("VPC:BLT040"), TextRecord("VPC:CON060")});
    // The records are taken as the completion thread takes them, until the sender is idle.
    while (manager.IsSenderBusy()) {
        _CommandInfo record;
        manager.PopCompletedCommand(&record);
    }
    manager.Stop();

    const std::lock_guard guard(lock);
    EXPECT_EQ(seen, (std::vector<std::pair<int, bool>>{{1, true}, {2, true}}));
    EXPECT_EQ(wall.Display(0).Received().size(), 3u);
}

// The sender held at the moment each batch enters the history, and a page that takes every record
// as soon as it can, there and from its own thread: no record is ever taken before its batch is in
// the history, so that the Undo the page refreshes from it can undo the change.
TEST(SendBatchHistory, NoRecordCanBeTakenBeforeItsBatchIsInTheHistory)
{
    ScopedModelType model(4);
    OneDisplayWall display("127.0.227.2");
    ASSERT_TRUE(display.started);
    CCommandSendMgr manager;
    ASSERT_EQ(manager.RegisterDisplay(&display.connection), 0);

    struct Taken {
        std::string request;
        bool atPush;  // taken while the sender was held at the push
        int position;
        bool canUndo;
    };
    std::mutex lock;
    std::vector<Taken> taken;
    const auto takeEveryRecord = [&](bool atPush) {
        _CommandInfo record;
        while (manager.PopCompletedCommand(&record) == 0) {
            const std::lock_guard guard(lock);
            taken.push_back({RequestText(record), atPush, manager.History().GetPosition(), manager.History().CanUndo()});
        }
    };
    manager.History().SetPushObserver([&] { takeEveryRecord(true); });
    ASSERT_EQ(manager.Start(), 0);
    manager.QueueBatch({TextRecord("VPC:BLT050")});
    manager.QueueBatch({TextRecord("VPC:BLT040"), TextRecord("VPC:CON060")});
    while (manager.IsSenderBusy()) {
        takeEveryRecord(false);
    }
    manager.Stop();

    const std::lock_guard guard(lock);
    ASSERT_EQ(taken.size(), 3u);
    for (const Taken& t : taken) {
        SCOPED_TRACE(t.request + (t.atPush ? " (taken at the push)" : ""));
        // The first batch is the history's first entry, the second its second.
        EXPECT_GE(t.position, t.request == "VPC:BLT050" ? 1 : 2);
        EXPECT_TRUE(t.canUndo);
    }
    EXPECT_EQ(manager.History().GetPosition(), 2);
}
