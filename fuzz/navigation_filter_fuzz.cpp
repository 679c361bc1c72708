// The web views' navigation check reads URLs that pages choose (links, scripts, new windows):
// whatever the text, a URL passes only as an http or https address or under one of the view's
// own prefixes.
#include "browser/web_view.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

bool begins_without_case(std::string_view text, std::string_view start) {
    if (text.size() < start.size()) return false;
    for (std::size_t i = 0; i < start.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != start[i]) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first line names the view's prefixes, separated by spaces; the rest is the URL.
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t line_end = std::min(input.find('\n'), input.size());
    std::vector<std::string> prefixes;
    for (std::string_view rest = input.substr(0, line_end); !rest.empty();) {
        const std::size_t space = std::min(rest.find(' '), rest.size());
        prefixes.emplace_back(rest.substr(0, space));
        rest.remove_prefix(std::min(space + 1, rest.size()));
    }
    const std::string_view url = input.substr(std::min(line_end + 1, input.size()));
    const bool allowed = qelt::browser::is_allowed_navigation(url, prefixes);
    const bool web = begins_without_case(url, "http://") || begins_without_case(url, "https://");
    const bool own = std::any_of(prefixes.begin(), prefixes.end(),
                                 [url](const std::string& prefix) { return !prefix.empty() && url.starts_with(prefix); });
    if (allowed != (web || own)) std::abort();
    return 0;
}
