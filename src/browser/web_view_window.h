#pragma once
// The web views that make_web_view hands the windows, on the web engine. The web module installs
// new_web_view as the factory; the window tests install it themselves.

#include "browser/web_view.h"

namespace qelt::browser {

std::unique_ptr<CWebView> new_web_view(wxWindow* parent, bool bridge, std::vector<std::string> allowed_prefixes);

}  // namespace qelt::browser
