// The program itself, started as the user starts it: signed in at our account server, one
// running instance that takes the projects of later starts.

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>

#include "app/recent_files.h"
#include "base/settings_store.h"
#include "platform/folders.h"
#include "project/project_file.h"
#include "testing/peer_process.h"
#include "testing/test_home.h"

extern char** environ;

namespace qelt::app {
namespace {

using namespace std::chrono_literals;

// A run of build/bin/qelt with the test's home.
class CProgram {
public:
    explicit CProgram(std::vector<std::string> arguments) {
        const std::string path = (platform::program_folder() / "qelt").string();
        std::vector<char*> argv{const_cast<char*>(path.c_str())};
        for (std::string& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, path.c_str(), nullptr, nullptr, argv.data(), environ) != 0) pid_ = -1;
    }
    ~CProgram() {
        if (pid_ > 0 && !exited_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    // The exit code once it ended within the limit; -1 when it did not end or was killed.
    int wait(std::chrono::milliseconds limit = 20000ms) {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < until) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                exited_ = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(20ms);
        }
        return -1;
    }
    pid_t id() const { return pid_; }
    bool running() {
        int status = 0;
        return !exited_ && ::waitpid(pid_, &status, WNOHANG) == 0;
    }
    void kill() {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        exited_ = true;
    }

private:
    pid_t pid_ = -1;
    bool exited_ = false;
};

class QeltProcessTest : public ::testing::Test {
protected:
    QeltProcessTest() : server("qelt_account_server", {"--local", "--account", "ann:secret"}, 2) {
        ::setenv(platform::folder_override_variable, home.path().c_str(), 1);
        CSettingsStore settings;
        settings.set_value("config_host", "127.0.0.1:" + std::to_string(server.port(1)));
        settings.set_value("account", "ann");
        settings.set_value("auto_login", "1");
        settings.set_value("password", "secret");
        EXPECT_EQ(settings.save(), "");
    }
    ~QeltProcessTest() override { ::unsetenv(platform::folder_override_variable); }

    std::string project(const char* name) {
        const std::filesystem::path path = home.path() / name;
        EXPECT_EQ(write_project_file(*new_project_file(PROJECT_TRANSLATION, 2, 1), path), "");
        return path.string();
    }

    // Waits until the running program has put the path on top of the recent list.
    static bool becomes_most_recent(const std::string& path, std::chrono::milliseconds limit = 20000ms) {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < until) {
            const std::vector<std::string> recent = read_recent_files();
            if (!recent.empty() && recent.front() == path) return true;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }
    static bool is_recent(const std::string& path) {
        const std::vector<std::string> recent = read_recent_files();
        return std::ranges::find(recent, path) != recent.end();
    }

    testing::TestHome home;
    testing::CPeerProcess server;
};

TEST_F(QeltProcessTest, LaterStartsHandTheirProjectsToTheRunningProgram) {
    const std::string first = project("first.qpr");
    CProgram running({first});
    ASSERT_TRUE(becomes_most_recent(first));
    EXPECT_TRUE(server.wait_for_lines("recv", 1, 5000ms));  // it signed in

    // Without a path: the running window comes forward, the later start ends.
    CProgram bare({});
    EXPECT_EQ(bare.wait(), 0);
    EXPECT_TRUE(running.running());

    // With a path: the running program opens it (a path with a space survives).
    const std::string second = project("second project.qpr");
    CProgram later({second});
    EXPECT_EQ(later.wait(), 0);
    EXPECT_TRUE(becomes_most_recent(second, 2000ms));

    // A path relative to where the later start was made.
    const std::string relative = project("relative.qpr");
    const std::filesystem::path previous_folder = std::filesystem::current_path();
    std::filesystem::current_path(home.path());
    CProgram from_folder({"relative.qpr"});
    std::filesystem::current_path(previous_folder);
    EXPECT_EQ(from_folder.wait(), 0);
    EXPECT_TRUE(becomes_most_recent(relative, 2000ms));

    // Two at once: both are served, one after the other.
    const std::string third = project("third.qpr");
    const std::string fourth = project("fourth.qpr");
    CProgram one({third});
    CProgram two({fourth});
    EXPECT_EQ(one.wait(), 0);
    EXPECT_EQ(two.wait(), 0);
    EXPECT_TRUE(is_recent(third));
    EXPECT_TRUE(is_recent(fourth));

    // An open project is raised, not opened again: the list keeps its order.
    const std::string top = read_recent_files().front();
    CProgram again({first});
    EXPECT_EQ(again.wait(), 0);
    EXPECT_EQ(read_recent_files().front(), top);
    EXPECT_TRUE(running.running());

    // A killed instance leaves nothing that stops the next start from being the running one.
    running.kill();
    const std::string fifth = project("fifth.qpr");
    CProgram next({fifth});
    EXPECT_TRUE(becomes_most_recent(fifth));
    EXPECT_TRUE(next.running());
}

// The process that made a window, as the toolkit records it on the window; -1 when unknown.
long window_process(Display* display, Window window) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const Atom pid_atom = XInternAtom(display, "_NET_WM_PID", False);
    long pid = -1;
    if (XGetWindowProperty(display, window, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
            Success &&
        data && count == 1)
        pid = *reinterpret_cast<long*>(data);
    if (data) XFree(data);
    return pid;
}

// Waits for the first top-level window the process maps (other tests share the display); none
// after the limit.
Window wait_for_mapped_window(Display* display, pid_t process, std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && !event.xmap.override_redirect &&
                window_process(display, event.xmap.window) == process)
                return event.xmap.window;
        }
        std::this_thread::sleep_for(10ms);
    }
    return 0;
}

// Asks the window to close, as a window manager's close button does.
void close_window(Display* display, Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

TEST_F(QeltProcessTest, WithoutAProjectTheStartPageComesAndClosingItEndsTheProgram) {
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    CProgram bare({});
    const Window start_page = wait_for_mapped_window(display, bare.id(), 20000ms);
    ASSERT_NE(start_page, 0u);
    EXPECT_TRUE(server.wait_for_lines("recv", 1, 1000ms));  // signed in before the page came
    EXPECT_TRUE(bare.running());

    // A later start finds no main window yet: it ends, and hands nothing over.
    CProgram later({project("later.qpr")});
    EXPECT_EQ(later.wait(), 0);
    EXPECT_TRUE(read_recent_files().empty());

    close_window(display, start_page);
    EXPECT_EQ(bare.wait(), 0);
    XCloseDisplay(display);
}

}  // namespace
}  // namespace qelt::app
