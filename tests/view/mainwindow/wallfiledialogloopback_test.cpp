// The file dialogs of Save all and Load all never stop the program: Load all's dialog starts in the
// folder of the last file read or written, never in that of a failed save (/proc, or any folder),
// and it lists a folder without reading its files: a FIFO, a socket and a regular file that
// names no type (as /proc/kmsg, whose read waits for the kernel) are not opened, and only folders
// and regular files are listed. Simulated display on loopback, block 127.0.234.x.

#include "tests/view/mainwindow/wallfiletestsupport.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <deque>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

struct DialogRow {
    const char* name;
    std::string address;
    // Where the save that fails goes after the one that succeeds: none, a temporary folder, /proc.
    enum class FailedSave { None, TemporaryFolder, Proc } failedSave;
};

void PrintTo(const DialogRow& row, std::ostream* out)
{
    *out << row.name;
}

// Fills folder with entries a dialog must not open: a FIFO (held open for writing with a byte in
// it, so that a read of it returns at once and the test fails instead of hanging), a socket,
// and a regular file whose name says nothing of its type.
class SpecialEntries {
public:
    explicit SpecialEntries(const std::string& folder)
    {
        const std::string fifo = folder + "/pipe.dsi";
        EXPECT_EQ(mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
        m_fifoWriter = open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        EXPECT_GE(m_fifoWriter, 0) << std::strerror(errno);
        EXPECT_EQ(write(m_fifoWriter, "x", 1), 1);
        m_socket = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string socketPath = folder + "/sock.dsi";
        EXPECT_LT(socketPath.size(), sizeof(address.sun_path));
        std::strncpy(address.sun_path, socketPath.c_str(), sizeof(address.sun_path) - 1);
        EXPECT_EQ(bind(m_socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0)
            << std::strerror(errno);
        std::ofstream(folder + "/kmsg") << "<6>[    0.000000] Linux version\n";
    }
    ~SpecialEntries()
    {
        close(m_fifoWriter);
        close(m_socket);
    }
    SpecialEntries(const SpecialEntries&) = delete;
    SpecialEntries& operator=(const SpecialEntries&) = delete;

private:
    int m_fifoWriter = -1;
    int m_socket = -1;
};

// The names of the entries of folder opened while it is watched (the folder's own listing aside).
class OpenedEntries {
public:
    explicit OpenedEntries(const std::string& folder) : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        EXPECT_GE(m_fd, 0);
        EXPECT_GE(inotify_add_watch(m_fd, folder.c_str(), IN_OPEN), 0) << std::strerror(errno);
    }
    ~OpenedEntries() { close(m_fd); }
    OpenedEntries(const OpenedEntries&) = delete;
    OpenedEntries& operator=(const OpenedEntries&) = delete;

    std::set<std::string> Names()
    {
        alignas(inotify_event) char buffer[4096];
        for (ssize_t length; (length = read(m_fd, buffer, sizeof(buffer))) > 0;) {
            for (ssize_t at = 0; at < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0 && (event->mask & IN_ISDIR) == 0) {
                    m_names.insert(event->name);
                }
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return m_names;
    }

private:
    int m_fd;
    std::set<std::string> m_names;
};

// What the dialog's file list shows.
std::set<std::string> ListedNames(QFileDialog* dialog)
{
    std::set<std::string> names;
    for (QAbstractItemView* view : dialog->findChildren<QAbstractItemView*>()) {
        const QString name = view->objectName();
        if ((name != QLatin1String("listView") && name != QLatin1String("treeView")) || !view->isVisible()) {
            continue;
        }
        for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row) {
            names.insert(view->model()->index(row, 0, view->rootIndex()).data().toString().toStdString());
        }
    }
    return names;
}

class WallFileDialogTest : public SimWallFileTest, public ::testing::WithParamInterface<DialogRow> {};

}  // namespace

TEST_P(WallFileDialogTest, LoadAllsDialogStartsWhereAFileWasWrittenAndListsWithoutReadingFiles)
{
    const DialogRow& row = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartWall(4, 1, row.address));
    CMainFrame frame(m_commands);
    OpenWindow(frame);
    CMainFrameWallCommands* wall = frame.WallCommands();
    wall->messageBox = m_boxes.Box();
    // The saves go where the test says; Load all asks the user with the program's own dialog.
    std::deque<std::string> saveTo;
    const auto ask = wall->chooseFile;
    wall->chooseFile = [&](bool save, const std::string& proposed) {
        if (!save) {
            return ask(save, proposed);
        }
        std::string path = saveTo.empty() ? std::string() : saveTo.front();
        if (!saveTo.empty()) {
            saveTo.pop_front();
        }
        return path;
    };
    const std::string folder = m_folder.path().toStdString();
    SpecialEntries special(folder);
    QTemporaryDir other;
    ASSERT_TRUE(other.isValid());
    std::string failedFolder;
    if (row.failedSave == DialogRow::FailedSave::TemporaryFolder) {
        failedFolder = other.path().toStdString();
        // A folder in the file's place: the save cannot write it.
        ASSERT_TRUE(QDir(other.path()).mkdir(QStringLiteral("x.dsi")));
    } else if (row.failedSave == DialogRow::FailedSave::Proc) {
        failedFolder = "/proc";
    }
    std::unique_ptr<SpecialEntries> otherSpecial;
    if (!failedFolder.empty() && failedFolder != "/proc") {
        otherSpecial = std::make_unique<SpecialEntries>(failedFolder);
    }

    saveTo.push_back(m_path);
    ASSERT_TRUE(ClickToolBar(frame, CMainFrame::kSaveAllId));
    ASSERT_EQ(m_boxes.shown, std::vector<std::string>{"Success.SavedEditFile"});
    if (!failedFolder.empty()) {
        saveTo.push_back(failedFolder + "/x.dsi");
        ASSERT_TRUE(ClickToolBar(frame, CMainFrame::kSaveAllId));
        ASSERT_EQ(m_boxes.shown, (std::vector<std::string>{"Success.SavedEditFile", kCouldNotBeSaved}));
        // A dialog started in the failed folder would list it and might never come back (/proc):
        // the test stops here rather than hang.
        ASSERT_NE(wall->LastFolder(), failedFolder) << "Load all's dialog would start in the folder of the failed save";
    }

    OpenedEntries opened(folder);
    std::string startFolder;
    std::set<std::string> listed;
    bool listedWhole = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || !dialog->isVisible()) {
            return;
        }
        watch.stop();
        startFolder = dialog->directory().absolutePath().toStdString();
        listedWhole = ProcessEventsUntil([&] { return ListedNames(dialog).count("wall.dsi") > 0; });
        SettleEvents();
        listed = ListedNames(dialog);
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        ASSERT_TRUE(quilvane::test::UserKey(name, Qt::Key_Escape));
    });
    watch.start(10);
    ASSERT_TRUE(ClickToolBar(frame, CMainFrame::kLoadAllId));
    EXPECT_EQ(startFolder, folder);
    EXPECT_TRUE(listedWhole);
    EXPECT_EQ(listed, std::set<std::string>{"wall.dsi"});
    EXPECT_EQ(opened.Names(), std::set<std::string>{});
    // Cancelled: nothing more is said.
    EXPECT_EQ(m_boxes.shown.back(), failedFolder.empty() ? "Success.SavedEditFile" : kCouldNotBeSaved);
    frame.close();
}

INSTANTIATE_TEST_SUITE_P(
    Folders, WallFileDialogTest,
    ::testing::Values(DialogRow{"AfterASave", "127.0.234.51", DialogRow::FailedSave::None},
                      DialogRow{"AfterAFailedSaveInATemporaryFolder", "127.0.234.52",
                                DialogRow::FailedSave::TemporaryFolder},
                      DialogRow{"AfterAFailedSaveInProc", "127.0.234.53", DialogRow::FailedSave::Proc}),
    [](const ::testing::TestParamInfo<DialogRow>& info) { return info.param.name; });
