#include "browser/scheme_resource_table.h"

#include "preview/preview_resources.h"

namespace qelt::browser {

void CSchemeResourceTable::add_prefix_handler(std::string prefix, PrefixHandler handler) {
    std::lock_guard guard(lock_);
    prefix_handlers_.try_emplace(std::move(prefix), std::move(handler));
}

void CSchemeResourceTable::remove_prefix_handler(std::string_view prefix) {
    std::lock_guard guard(lock_);
    const auto found = prefix_handlers_.find(prefix);
    if (found != prefix_handlers_.end()) prefix_handlers_.erase(found);
}

std::string_view CSchemeResourceTable::find(std::vector<std::uint8_t>& out, const std::string& path) {
    std::string_view mime_type;
    {
        std::lock_guard guard(lock_);
        // Only the first matching prefix is asked, even when it answers nothing: a view's
        // prefix is its own, and a longer prefix under it belongs to no other view.
        for (const auto& [prefix, handler] : prefix_handlers_) {
            if (!path.starts_with(prefix)) continue;
            mime_type = handler(out, path);
            break;
        }
    }
    if (!mime_type.empty()) return mime_type;
    return read_preview_resource(out, path);
}

CSchemeResourceTable& scheme_resource_table() {
    static CSchemeResourceTable table;
    return table;
}

}  // namespace qelt::browser
