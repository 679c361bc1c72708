#pragma once
// Makes the main windows: the first one from the command line or the start page, later ones from
// the start commands the windows post, and answers the later starts of the program that hand
// their project over to this one. All of it runs on the toolkit's thread.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/handover.h"
#include "app/window_requests.h"

namespace qelt::app {

class CMainFrame;

// The start page: runs modally and gives the chosen start command, none when closed without a
// choice. The command of an opened project carries the project it read.
using START_PAGE = std::function<std::optional<START_COMMAND>()>;

class CApplication final : public IWindowRequests {
public:
    CApplication();
    ~CApplication() override;
    CApplication(const CApplication&) = delete;
    CApplication& operator=(const CApplication&) = delete;

    void set_start_page(START_PAGE start_page) { start_page_ = std::move(start_page); }

    // The first window: the project the command line names, else the start page's choice. False
    // when no window came of it (the project could not be read, the start page was closed).
    bool start_first_window(std::string_view command_line);

    // Answers later starts through the instance server (which must have claimed the mark).
    std::string serve_later_starts(CInstanceServer& server);

    void start_window(START_COMMAND command) override;
    void show_start_page() override;

private:
    CMainFrame* make_window(START_COMMAND command);
    void on_later_start(CInstanceServer& server, HANDOVER_REQUEST request);

    START_PAGE start_page_;
};

}  // namespace qelt::app
