/*
 * Rescales the columns of a wxDataViewCtrl in proportion to their present widths. The fitting
 * reads the live widths and passes them to a calculation that touches no window, then writes back
 * what it returns. Each fit starts from the result of the last, so widths the user dragged carry
 * over as the new shares.
 */
#include "widgets/list_columns.h"

#include <wx/dataview.h>
#include <wx/settings.h>
#include <wx/wupdlock.h>

#include <algorithm>
#include <numeric>

namespace qelt::widgets {

namespace {

// The maximum is applied last, so it wins if the two limits conflict.
int clamp_width(int width, const LIST_COLUMN& column) {
    if (column.min_width > 0) width = std::max(width, column.min_width);
    if (column.max_width > 0) width = std::min(width, column.max_width);
    return width;
}

// Needs a non-empty table, as the index returned is used unchecked; the caller has returned by
// then when there are no columns.
std::size_t filling_column(std::span<const LIST_COLUMN> table) {
    const auto flagged = std::find_if(table.begin(), table.end(),
                                      [](const LIST_COLUMN& column) { return (column.flags & LIST_COLUMN_FILL) != 0; });
    if (flagged != table.end()) return static_cast<std::size_t>(flagged - table.begin());
    const auto widest = std::max_element(table.begin(), table.end(), [](const LIST_COLUMN& a, const LIST_COLUMN& b) {
        return a.default_width < b.default_width;
    });
    return static_cast<std::size_t>(widest - table.begin());
}

}  // namespace

std::optional<std::vector<int>> fit_column_widths(int client_width, int scroll_bar_width,
                                                  const std::vector<int>& current,
                                                  std::span<const LIST_COLUMN> table) {
    const std::size_t count = std::min(current.size(), table.size());
    if (count == 0) return std::nullopt;
    const long long sum = std::accumulate(current.begin(), current.begin() + static_cast<std::ptrdiff_t>(count), 0LL);
    long long left = static_cast<long long>(client_width) - scroll_bar_width - 4;
    if (left <= 80 || left == sum || sum <= 0) return std::nullopt;
    const std::span<const LIST_COLUMN> columns = table.first(count);
    const std::size_t fill = filling_column(columns);
    std::vector<int> widths(current.begin(), current.begin() + static_cast<std::ptrdiff_t>(count));
    const long long available = left;
    // Shares are cut down to whole pixels and the filling column takes the remainder: three
    // unlimited columns of 100 with 500 available, the last one filling, become 166, 166 and 168.
    for (std::size_t i = 0; i < count; ++i) {
        if (i == fill) continue;
        widths[i] = clamp_width(static_cast<int>(available * current[i] / sum), columns[i]);
        left -= widths[i];
    }
    // When the others' minimums use up all the space, the filling column keeps its current width.
    if (left > 0) widths[fill] = clamp_width(static_cast<int>(left), columns[fill]);
    return widths;
}

void fit_list_columns(wxDataViewCtrl& list, int& stored_width, const wxRect& client,
                      std::span<const LIST_COLUMN> table, bool force) {
    if (client.width == stored_width && !force) return;
    // Stored even if no fit follows, so the same width is not tried again unless forced.
    stored_width = client.width;
    std::vector<int> current;
    for (unsigned i = 0; i < list.GetColumnCount(); ++i) current.push_back(list.GetColumn(i)->GetWidth());
    const std::optional<std::vector<int>> widths =
        fit_column_widths(client.width, wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, &list), current, table);
    if (!widths) return;
    const wxWindowUpdateLocker frozen(&list);
    for (std::size_t i = 0; i < widths->size(); ++i) list.GetColumn(static_cast<unsigned>(i))->SetWidth((*widths)[i]);
}

}  // namespace qelt::widgets
