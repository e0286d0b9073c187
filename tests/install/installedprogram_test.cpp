// The installed program started through P/bin/quilvane on a virtual X display, as a user starts
// it: it finds its language files (the connection dialog's title is the English text), shows its
// window, and ends cleanly when the window is closed and the exit question answered Yes.

#include "tests/platform/tempfolder.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// A child program of this test, ended by its process id if it is still running at the end.
class Child {
public:
    Child() = default;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    bool Start(const std::vector<std::string>& arguments, int keepFd = -1)
    {
        std::vector<char*> argv;
        for (const std::string& a : arguments) {
            argv.push_back(const_cast<char*>(a.c_str()));
        }
        argv.push_back(nullptr);
        m_pid = fork();
        if (m_pid == 0) {
            const int null = open("/dev/null", O_RDWR);
            dup2(null, 0);
            for (int fd = 3; fd < 1024; ++fd) {
                if (fd != keepFd) {
                    close(fd);
                }
            }
            execv(argv[0], argv.data());
            _exit(127);
        }
        return m_pid > 0;
    }
    // The wait status once the child has ended within the time given.
    std::optional<int> WaitFor(std::chrono::seconds limit)
    {
        const auto end = Clock::now() + limit;
        while (Clock::now() < end) {
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                return status;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return std::nullopt;
    }
    pid_t Pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
};

// A virtual X display of its own: Xvfb picks a free display number and writes it to a pipe.
class VirtualDisplay {
public:
    bool Start()
    {
        int fds[2];
        if (pipe(fds) != 0) {
            return false;
        }
        const bool started = m_server.Start({XVFB, "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                             "1280x1024x24", "-nolisten", "tcp"},
                                            fds[1]);
        close(fds[1]);
        std::string number;
        char c = 0;
        while (started && read(fds[0], &c, 1) == 1 && c != '\n') {
            number += c;
        }
        close(fds[0]);
        if (number.empty()) {
            return false;
        }
        m_name = ":" + number;
        m_display = XOpenDisplay(m_name.c_str());
        return m_display != nullptr;
    }
    ~VirtualDisplay()
    {
        if (m_display != nullptr) {
            XCloseDisplay(m_display);
        }
    }

    const std::string& Name() const { return m_name; }
    Display* X() const { return m_display; }

    // The viewable top-level windows of a process, as the desktop would list them.
    std::vector<Window> WindowsOf(pid_t pid) const
    {
        std::vector<Window> found;
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (XQueryTree(m_display, DefaultRootWindow(m_display), &root, &parent, &children, &count) == 0) {
            return found;
        }
        const Atom pidAtom = XInternAtom(m_display, "_NET_WM_PID", False);
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes attributes{};
            if (XGetWindowAttributes(m_display, children[i], &attributes) == 0 ||
                attributes.map_state != IsViewable) {
                continue;
            }
            Atom type = 0;
            int format = 0;
            unsigned long items = 0;
            unsigned long after = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(m_display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                                   &after, &data) == Success &&
                data != nullptr) {
                if (items == 1 && static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid) {
                    found.push_back(children[i]);
                }
                XFree(data);
            }
        }
        XFree(children);
        return found;
    }
    std::string Title(Window window) const
    {
        const Atom name = XInternAtom(m_display, "_NET_WM_NAME", False);
        const Atom utf8 = XInternAtom(m_display, "UTF8_STRING", False);
        Atom type = 0;
        int format = 0;
        unsigned long items = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        std::string title;
        if (XGetWindowProperty(m_display, window, name, 0, 1024, False, utf8, &type, &format, &items, &after, &data) ==
                Success &&
            data != nullptr) {
            title.assign(reinterpret_cast<char*>(data), items);
            XFree(data);
        }
        return title;
    }
    // The close box, as a window manager reports it.
    void RequestClose(Window window) const
    {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(m_display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(m_display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(m_display, window, False, NoEventMask, &event);
        XFlush(m_display);
    }
    // Whether the keyboard's focus is on the window or inside it: where a user's key goes.
    bool HasFocus(Window window) const
    {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(m_display, &focus, &revert);
        while (focus != 0 && focus != PointerRoot && focus != DefaultRootWindow(m_display)) {
            if (focus == window)
                return true;
            Window root = 0;
            Window parent = 0;
            Window* children = nullptr;
            unsigned int count = 0;
            if (XQueryTree(m_display, focus, &root, &parent, &children, &count) == 0)
                return false;
            if (children != nullptr)
                XFree(children);
            focus = parent;
        }
        return false;
    }
    void PressKey(Window window, KeySym key) const
    {
        for (const int type : {KeyPress, KeyRelease}) {
            XEvent event{};
            event.xkey.type = type;
            event.xkey.display = m_display;
            event.xkey.window = window;
            event.xkey.root = DefaultRootWindow(m_display);
            event.xkey.time = CurrentTime;
            event.xkey.same_screen = True;
            event.xkey.keycode = XKeysymToKeycode(m_display, key);
            XSendEvent(m_display, window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &event);
        }
        XFlush(m_display);
    }

private:
    Child m_server;
    std::string m_name;
    Display* m_display = nullptr;
};

// Waits for the process's windows to become the given number, and returns them.
std::vector<Window> WaitForWindows(const VirtualDisplay& display, pid_t pid, size_t count)
{
    const auto end = Clock::now() + std::chrono::seconds(60);
    std::vector<Window> windows;
    while (Clock::now() < end) {
        windows = display.WindowsOf(pid);
        if (windows.size() == count) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return windows;
}

}  // namespace

TEST(InstalledProgram, StartsThroughTheBinLinkShowsItsWindowAndEndsCleanly)
{
    VirtualDisplay display;
    ASSERT_TRUE(display.Start()) << "Xvfb (" XVFB ") did not start";
    TempFolder config;
    TempFolder runtime;
    setenv("DISPLAY", display.Name().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    setenv("QUILVANE_CONFIG_DIR", config.Path().c_str(), 1);
    setenv("XDG_RUNTIME_DIR", runtime.Path().c_str(), 1);
    // No session bus: without one named, libdbus could start a bus of its own for the display.
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + runtime / "no-bus").c_str(), 1);

    Child program;
    ASSERT_TRUE(program.Start({QUILVANE_INSTALL_PREFIX "/bin/quilvane"}));

    // The connection dialog comes first, titled from the language files.
    const std::vector<Window> first = WaitForWindows(display, program.Pid(), 1);
    ASSERT_EQ(first.size(), 1u);
    const Window dialog = first.front();
    EXPECT_EQ(display.Title(dialog), "Connection Settings");

    // Its close box asks whether to exit; the question's default answer is Yes.
    display.RequestClose(dialog);
    std::vector<Window> both = WaitForWindows(display, program.Pid(), 2);
    ASSERT_EQ(both.size(), 2u);
    const Window question = both.front() == dialog ? both.back() : both.front();
    EXPECT_EQ(display.Title(question), "Quilvane");
    // A key sent before the question has the focus is not the question's: a user presses Return
    // once it shows with the focus, which on a busy machine can come well after it is mapped.
    const auto focusEnd = Clock::now() + std::chrono::seconds(60);
    while (!display.HasFocus(question) && Clock::now() < focusEnd)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(display.HasFocus(question)) << "the question never took the keyboard's focus";
    display.PressKey(question, XK_Return);

    const std::optional<int> status = program.WaitFor(std::chrono::seconds(60));
    ASSERT_TRUE(status.has_value()) << "the program did not end";
    ASSERT_TRUE(WIFEXITED(*status)) << "status " << *status;
    EXPECT_EQ(WEXITSTATUS(*status), 0);
    // Ending through its own exit path wrote the settings.
    EXPECT_TRUE(std::filesystem::exists(config / "UserConfig.ini"));
}
