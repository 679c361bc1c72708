#pragma once
// What the editable grid pages of the project window share (the project memory and dictionary):
// numbered rows whose cells are read and stored as UTF-8 text by the page, rows picked into a
// selection, a row menu opened by the right button, the menu key or
// Shift+F10 after the open edit is committed, and the page operations of the work area, of which
// deactivation drops a value typed but not committed.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "grid/grid_editor_ctrl.h"
#include "grid/popup_menu.h"
#include "grid/sub_panel.h"
#include "projectview/row_index.h"

namespace qelt {

// A page's rows: positions in a record vector that the project owns, four bytes a row (sorting
// and deleting rearrange the index). Records may be a const container, which the page then only
// reads.
template <typename T, typename Records = std::vector<T>>
class CIndexedRows : public grid::CGridDataSource {
public:
    void* get_record(std::size_t row) const override {
        if (records == nullptr || row >= index.size() || index[row] >= records->size()) return nullptr;
        return const_cast<T*>(&(*records)[index[row]]);
    }
    std::size_t get_count() const override { return index.size(); }
    // Rows in the records' order.
    void reset_index() { fill_entry_order(index, records != nullptr ? records->size() : 0); }

    ROW_INDEX index;
    Records* records = nullptr;
};

class CPageGridCtrl : public grid::CGridEditorCtrl, public CSubPanelImpl {
public:
    explicit CPageGridCtrl(wxWindow* parent);

    // Shows the row menu at a screen point; wxDefaultPosition (the keyboard) opens it below the
    // current row.
    virtual void show_row_menu(wxPoint point) = 0;
    // From the top with row 0 current (true), or keeping the top row without a current row; the
    // selection is emptied.
    void refresh(bool from_top);

    void activate() override;
    void deactivate() override;
    bool end_edit() override;

    // One step of readying the hidden page for its first show, small enough for an idle moment of
    // the window thread; true while steps remain. The header and then the first screen of rows,
    // a band a step, are painted where nothing shows: a first show of a page of text new to the
    // process otherwise has the toolkit make every glyph of it within that one frame.
    bool prepare_step();

    grid::MENU_CHOOSER choose_from_menu = grid::choose_from_popup_menu;

protected:
    // The number column's id: its cells show the row number and take no text.
    static constexpr std::uint32_t NUMBER_COLUMN = 1;

    // The text of a row's cell (empty: none), and the store of a typed one: the refusal text,
    // empty when accepted; `changed` tells whether the data changed. Rows are below row_count().
    virtual std::string cell_text(std::size_t row, std::uint32_t column) = 0;
    virtual std::string store_cell(std::size_t row, std::uint32_t column, std::string_view text, bool& changed) = 0;
    // A column binding's access to the cells above.
    std::unique_ptr<grid::CDataAcessInterface> cell_access();

    void handle_key(wxKeyEvent& event) override;
    // Runs the menu at the point (see show_row_menu) and returns the chosen id, 0 for none.
    int run_row_menu(wxMenu& menu, wxPoint point);

    grid::CVectorSelectionManager selection_;

private:
    int prepared_steps_ = 0;

    class CCellAccess : public grid::CDataAcessInterface {
    public:
        explicit CCellAccess(CPageGridCtrl& page) : page_(page) {}
        std::optional<std::u16string> get_text(const grid::CGridDataSource& source, std::size_t row,
                                               std::uint32_t column_id, bool for_display) override;
        std::optional<std::u16string> set_text(const grid::CGridDataSource& source, std::size_t row,
                                               std::uint32_t column_id, std::u16string_view text,
                                               bool& changed) override;

    private:
        CPageGridCtrl& page_;
    };

    void on_right_up(wxMouseEvent& event);

    CCellAccess cell_access_{*this};
};

}  // namespace qelt
