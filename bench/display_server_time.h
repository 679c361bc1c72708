#pragma once
// The processor time of the display server, where it is a virtual X server on this machine serving
// $DISPLAY (as under xvfb-run): the share of a window step that the server does on our behalf
// (compositing glyphs, filling rectangles), which the program's own processor time leaves out and
// the wall time holds only when the server finishes before the step is seen as done.

#include <dirent.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "processor_time.h"

namespace qelt::bench {

class CDisplayServerClock {
public:
    CDisplayServerClock() {
        const char* display = std::getenv("DISPLAY");
        if (!display || display[0] != ':') return;
        const std::string wanted = std::string(display).substr(0, std::string(display).find('.'));
        DIR* processes = opendir("/proc");
        if (!processes) return;
        while (const dirent* entry = readdir(processes)) {
            const int pid = std::atoi(entry->d_name);
            if (pid <= 0 || !serves(pid, wanted)) continue;
            clockid_t clock{};
            if (clock_getcpuclockid(pid, &clock) == 0) clock_ = clock;
            break;
        }
        closedir(processes);
    }

    // Milliseconds of processor time the server has used so far; none when it was not found.
    std::optional<double> ms() const {
        if (!clock_) return std::nullopt;
        return std::chrono::duration<double, std::milli>(processor_time(*clock_)).count();
    }

private:
    // A process named Xvfb whose arguments hold the display.
    static bool serves(int pid, const std::string& display) {
        std::ifstream file("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        std::vector<std::string> arguments;
        for (std::size_t start = 0; start < bytes.size();) {
            const std::size_t end = bytes.find('\0', start);
            arguments.push_back(bytes.substr(start, end == std::string::npos ? std::string::npos : end - start));
            if (end == std::string::npos) break;
            start = end + 1;
        }
        if (arguments.empty() || arguments[0].find("Xvfb") == std::string::npos) return false;
        for (std::size_t i = 1; i < arguments.size(); ++i)
            if (arguments[i] == display) return true;
        return false;
    }

    std::optional<clockid_t> clock_;
};

}  // namespace qelt::bench
