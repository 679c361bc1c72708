// The web pages linked into the binary, for the window tests that run the program's session.

#include "app/web_pages.h"

#include "browser/browser_list.h"

namespace qelt::app {

// A test process runs the program's session many times, but the web engine takes the "client"
// scheme once per process and crashes on requests after its registering view is gone: that view
// stays until the test program's end, where the tests' web environment closes it.
const WEB_PAGES& web_pages() {
    static const WEB_PAGES pages{linked_web_pages().start_page,
                                 [] { browser::CBrowserList::get_instance().wait_until_empty(); },
                                 linked_web_pages().make_web_view};
    return pages;
}

}  // namespace qelt::app
