#pragma once
// What the start page asks of the program, read from a query of the page: the answer logic of
// the start-page dialog, apart from its window.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qelt::browser {

inline constexpr std::string_view start_page_url = "client://qelt/start_page/welcome.html";

enum START_PAGE_ACTION {
    START_PAGE_NOT_HANDLED,
    START_PAGE_RECENT_FILES,      // answer the recent projects as a JSON array
    START_PAGE_CREATE_PROJECT,    // ask for the new project's languages; `command` says which kind
    START_PAGE_OPEN_PROJECT,      // let the user pick a project file
    START_PAGE_OPEN_RECENT,       // open the recent project at `recent_index`
};

struct START_PAGE_REQUEST {
    START_PAGE_ACTION action = START_PAGE_NOT_HANDLED;
    std::string command;          // the text after "Message:"
    std::size_t recent_index = 0;  // 0-based
};

// Reads a query of the page at `frame_url`. Only the start page itself is answered, and only
// requests "Message:" followed by a command; "OpenRecentFile:" needs a number from 1 to
// `recent_count`.
START_PAGE_REQUEST read_start_page_request(std::string_view frame_url, std::string_view request,
                                           std::size_t recent_count);

// The recent projects as a compact JSON array of strings, in list order.
std::string recent_files_json(const std::vector<std::string>& recent_files);

}  // namespace qelt::browser
