#pragma once
// How a main window asks for another one: it hands over a start command (or asks for the start
// page), and the application makes the window later, on the toolkit's thread, after the asking
// handler has returned.

#include <memory>

#include "app/start_command.h"

namespace qelt::app {

class IWindowRequests {
public:
    virtual ~IWindowRequests() = default;
    virtual void start_window(START_COMMAND command) = 0;
    virtual void show_start_page() = 0;
};

// The receiver of the requests (the application; a test's recorder); null removes it.
void set_window_requests(IWindowRequests* requests);

// Both queue the request; the command travels with it, project included.
void post_start_command(START_COMMAND command);
void post_start_page_request();

}  // namespace qelt::app
