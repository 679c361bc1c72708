#pragma once
// Report lists whose columns share the list's width: every column keeps its share of the width as
// the list is resized, within its limits, and one column takes what is left.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

class wxDataViewCtrl;
class wxRect;

namespace qelt::widgets {

inline constexpr std::uint32_t LIST_COLUMN_ALIGN_MASK = 0x3;  // 1 centred, 2 right, else left
inline constexpr std::uint32_t LIST_COLUMN_FILL = 0x100;       // takes the width the others leave

// A column of a list: its header, default width and limits (0: no limit).
struct LIST_COLUMN {
    const char* text;
    int id;
    int default_width;
    int min_width;
    int max_width;
    std::uint32_t flags;
};

// The widths of the columns in a list of the given client width, from their current widths;
// none when they stay: a list no wider than 80 pixels besides the scroll bar, a width equal to the
// current sum, or columns without width. The column that fills is the first one flagged so, else
// the first of the largest default width.
std::optional<std::vector<int>> fit_column_widths(int client_width, int scroll_bar_width,
                                                  const std::vector<int>& current,
                                                  std::span<const LIST_COLUMN> table);

// Fits the list's columns to its client width when the width changed since the stored one, or
// when forced; the stored width follows.
void fit_list_columns(wxDataViewCtrl& list, int& stored_width, const wxRect& client,
                      std::span<const LIST_COLUMN> table, bool force);

}  // namespace qelt::widgets
