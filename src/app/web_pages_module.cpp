// The entry of the web pages module.

#include "app/web_pages.h"

extern "C" __attribute__((visibility("default"))) const qelt::app::WEB_PAGES* qelt_web_pages() {
    return &qelt::app::linked_web_pages();
}
