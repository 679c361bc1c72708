// The web pages linked into the binary, for the window tests that run the program's session.

#include "app/web_pages.h"

namespace qelt::app {

const WEB_PAGES& web_pages() {
    return linked_web_pages();
}

}  // namespace qelt::app
