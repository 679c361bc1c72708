/*
 * Decides which URLs a page may take its view to, and holds the one factory that make_web_view
 * creates views with. The factory has to be installed before a view is asked for; until then
 * make_web_view returns null, which callers must expect.
 */
#include "browser/web_view.h"

#include <algorithm>

namespace qelt::browser {

namespace {

WEB_VIEW_FACTORY& installed_factory() {
    // Built on first use, so installing a factory works even during static initialisation.
    static WEB_VIEW_FACTORY factory;
    return factory;
}

// Schemes compare without case, as the engine reads them.
bool starts_with_scheme(std::string_view url, std::string_view scheme) {
    return url.size() >= scheme.size() && std::equal(scheme.begin(), scheme.end(), url.begin(), [](char a, char b) {
               return a == (b >= 'A' && b <= 'Z' ? static_cast<char>(b - 'A' + 'a') : b);
           });
}

}  // namespace

bool is_allowed_navigation(std::string_view url, std::span<const std::string> allowed_prefixes) {
    if (starts_with_scheme(url, "http://") || starts_with_scheme(url, "https://")) return true;
    // Unlike the schemes, prefixes compare with case. Empty ones are skipped because every URL
    // starts with an empty string.
    return std::any_of(allowed_prefixes.begin(), allowed_prefixes.end(),
                       [url](const std::string& prefix) { return !prefix.empty() && url.starts_with(prefix); });
}

void install_web_view_factory(WEB_VIEW_FACTORY factory) { installed_factory() = std::move(factory); }

std::unique_ptr<CWebView> make_web_view(wxWindow* parent, bool bridge, std::vector<std::string> allowed_prefixes) {
    const WEB_VIEW_FACTORY& factory = installed_factory();
    if (!factory) return nullptr;
    return factory(parent, bridge, std::move(allowed_prefixes));
}

}  // namespace qelt::browser
