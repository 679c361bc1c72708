#pragma once
// Windows that keep a value of the window layout (a splitter its bar's share, a side panel its
// tab) answer for it, so "保存布局" reads a project window's live layout without knowing its
// panels.

#include <optional>
#include <string_view>

class wxWindow;

namespace qelt {

class CLayoutKeeper {
public:
    virtual ~CLayoutKeeper() = default;
    // The live value to save under the key; none when this window keeps another key.
    virtual std::optional<int> layout_value(std::string_view key) const = 0;
};

// The value of the first window at or under root that keeps the key.
std::optional<int> read_live_layout(const wxWindow& root, std::string_view key);

}  // namespace qelt
