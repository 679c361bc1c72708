#pragma once
// The program's web pages: the start page, the web views of the windows and, at the end, the
// closing of the web views (the hidden view that serves the "client" scheme goes last). The
// program loads them as a module when the first page is needed: the web engine they bring in is
// most of the libraries the program would otherwise load at start, and a start with a project
// shows no web page at all. The window tests link them in instead.

#include "app/application.h"
#include "browser/web_view.h"

#include <functional>

namespace qelt::app {

struct WEB_PAGES {
    START_PAGE start_page;
    std::function<void()> stop;
    // The windows' web views (browser::make_web_view).
    browser::WEB_VIEW_FACTORY make_web_view;
};

// The pages the session uses: defined by the module loader in the program and by the linked-in
// pages in the window tests.
const WEB_PAGES& web_pages();

// The pages themselves, as the module and the linked-in form give them.
const WEB_PAGES& linked_web_pages();

}  // namespace qelt::app

// The module's one entry.
extern "C" const qelt::app::WEB_PAGES* qelt_web_pages();
