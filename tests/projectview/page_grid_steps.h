#pragma once
// Steps of the project window's grid pages as a user takes them: opening a cell with the keyboard,
// typing into it, picking rows, and answering the row menu while recording what it offered.

#include <wx/menu.h>
#include <wx/textctrl.h>

#include <cstdint>
#include <string>
#include <vector>

#include "projectview/page_grid.h"
#include "testing/ui.h"

namespace qelt::testing {

// Clicks the cell, then F2 opens it, as the keyboard alone does; null when no text editor opened.
inline wxTextCtrl* open_cell_with_f2(CPageGridCtrl& page, int row, std::uint32_t column) {
    grid::GRID_RECT rect;
    const int position = page.model().get_column_index(page.model().find_column(column));
    if (!page.model().get_cell_rect(rect, static_cast<std::size_t>(row), position)) return nullptr;
    send_mouse(page.body(), wxEVT_LEFT_DOWN, rect.left + 5, rect.top + 3);
    send_mouse(page.body(), wxEVT_LEFT_UP, rect.left + 5, rect.top + 3);
    pump_events();
    if (page.editor_model().open_editor() == nullptr) send_key(page.body(), WXK_F2);
    return dynamic_cast<wxTextCtrl*>(page.editor_model().open_editor());
}

// Opens the cell, puts the text in and commits; false when no editor opened or the value was
// refused (a dialog script answers the refusal box).
inline bool type_into_cell(CPageGridCtrl& page, int row, std::uint32_t column, const std::string& text) {
    wxTextCtrl* editor = open_cell_with_f2(page, row, column);
    if (editor == nullptr) return false;
    // GTK's entry takes no synthetic key presses: the text goes in as typing would leave it.
    editor->SetValue(wxString::FromUTF8(text));
    return page.end_edit();
}

inline void select_rows(CPageGridCtrl& page, const std::vector<std::size_t>& rows) {
    grid::CVectorSelectionManager* selection = page.model().selection();
    selection->clear();
    for (const std::size_t row : rows) selection->set_selected(row, true);
}

// Answers the page's row menus in turn (0 when no answer is left) and records their items, a
// disabled one as "text (off)" and separators as "-".
struct CRowMenuScript {
    explicit CRowMenuScript(CPageGridCtrl& page) {
        page.choose_from_menu = [this](wxWindow&, wxMenu& menu, wxPoint) {
            std::vector<std::string> items;
            for (const wxMenuItem* item : menu.GetMenuItems()) {
                if (item->IsSeparator()) items.push_back("-");
                else items.push_back(item->GetItemLabelText().utf8_string() + (item->IsEnabled() ? "" : " (off)"));
            }
            menus.push_back(items);
            if (answers.empty()) return 0;
            const int answer = answers.front();
            answers.erase(answers.begin());
            return answer;
        };
    }
    std::vector<std::vector<std::string>> menus;
    std::vector<int> answers;
};

}  // namespace qelt::testing
