#pragma once
// What the program does once the toolkit runs, before its main loop: the shared window resources,
// the factories of the project windows, the sign-in, the shared data, the answering of later
// starts and the first window; and, after the loop, the closing of all of it in reverse. main
// runs it; so do the window tests that walk the user's road from the very start.

#include <memory>
#include <string_view>

#include "app/account_startup.h"

namespace qelt::app {

class CApplication;
class CInstanceServer;
class CStartupObjects;

class CProgramSession {
public:
    CProgramSession(CStartupObjects& startup, CInstanceServer& instance);
    ~CProgramSession();
    CProgramSession(const CProgramSession&) = delete;
    CProgramSession& operator=(const CProgramSession&) = delete;

    // False when no window came of the start-up (the sign-in failed, the start page was closed,
    // the project could not be read): the program then ends.
    bool start(std::string_view command_line);
    // Ends what start began, the later starts' server first; a second call does nothing.
    void stop();

private:
    CStartupObjects& startup_;
    CInstanceServer& instance_;
    std::unique_ptr<CApplication> application_;
    CAccountStartup account_;
    bool started_ = false;
};

}  // namespace qelt::app
