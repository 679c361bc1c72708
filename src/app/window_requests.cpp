/*
 * Keeps one process-wide receiver and forwards requests to it from the toolkit's event queue. The
 * receiver is looked up when a request runs, so one removed meanwhile drops it.
 */
#include "app/window_requests.h"

#include <atomic>

#include <wx/app.h>

namespace qelt::app {

namespace {

std::atomic<IWindowRequests*> receiver{nullptr};

}  // namespace

void set_window_requests(IWindowRequests* requests) {
    receiver.store(requests);
}

void post_start_command(START_COMMAND command) {
    // Shared ownership keeps the queued lambda copyable without copying the command.
    auto owned = std::make_shared<START_COMMAND>(std::move(command));
    wxTheApp->CallAfter([owned] {
        if (IWindowRequests* requests = receiver.load()) requests->start_window(std::move(*owned));
    });
}

void post_start_page_request() {
    wxTheApp->CallAfter([] {
        if (IWindowRequests* requests = receiver.load()) requests->show_start_page();
    });
}

}  // namespace qelt::app
