#include "app/start_page_runner.h"

#include <wx/window.h>

#include "app/main_frame.h"
#include "app/recent_files.h"
#include "app/web_pages.h"
#include "browser/browser_list.h"
#include "browser/client_scheme_host.h"
#include "browser/start_page.h"
#include "browser/web_view_window.h"
#include "textcore/utf8.h"

namespace qelt::app {

START_PAGE web_start_page() {
    return []() -> std::optional<START_COMMAND> {
        browser::START_PROJECT_HOLDER opened;
        browser::START_PAGE_SERVICES services;
        services.read_recent_files = [] { return read_recent_files(); };
        services.query_new_project_settings = [](const std::string& command, std::string& argument) {
            const std::optional<std::string> languages = ask_new_project_languages(command);
            if (languages) argument = *languages;
            return languages.has_value();
        };
        services.open_project = [&opened](const std::string* path) { return browser::open_start_project(path, opened); };
        // The page belongs to no window: the one that asked for it may be closing. It goes only
        // once this turn's events are handled, after the caller has made the chosen project's
        // window, because the toolkit ends the program with its last top-level window and the
        // page must not be that window while a project is about to open.
        auto* page = new browser::CStartPage(nullptr, std::move(services));
        const int answer = page->ShowModal();
        START_COMMAND command{page->start_command(), page->start_argument(), nullptr};
        page->Destroy();
        if (answer != wxID_OK) return std::nullopt;
        if (command.command == OPEN_PROJECT_FILE) {
            command.argument = wide_to_utf8(opened.path);
            command.project = std::move(opened.project);
        }
        return command;
    };
}

const WEB_PAGES& linked_web_pages() {
    static const WEB_PAGES pages{web_start_page(), [] {
                                     // Web views close with their windows; the registering view goes last.
                                     browser::CBrowserList::get_instance().wait_until_empty();
                                     browser::stop_client_scheme();
                                 },
                                 browser::new_web_view};
    return pages;
}

}  // namespace qelt::app
