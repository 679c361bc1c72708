/*
 * Shows an engine's parameters as rows of name and value and picks the editor that suits the
 * current row. When the model asks for an editor, CModel turns to choose_editor, which answers
 * with a shared combobox, a password field or null for the model's own editor. A finished edit
 * comes back through set_record_text, which changes the row in rows_ and sets modified. The two
 * special editors are made on first use and kept for later rows.
 */
#include "settingsview/parameter_list_view.h"

#include "textcore/utf8.h"

#include <wx/textctrl.h>

#include <algorithm>

namespace qelt {
namespace {

enum PARAMETER_COLUMN : std::uint32_t { COLUMN_NAME = 1, COLUMN_VALUE = 2 };

}  // namespace

// The editors of the value cell are the view's; the model lists them with its own so that they
// are hidden and moved with the others.
class CParameterListView::CModel final : public grid::CGridEditorModel {
public:
    grid::CGridInplaceEditor* create_editor(const grid::CGridColumn& binding) override {
        // Until the view's constructor has set the pointer, each request goes to the base class.
        grid::CGridInplaceEditor* editor = view ? view->choose_editor(binding) : nullptr;
        if (!editor)
            return grid::CGridEditorModel::create_editor(binding);
        // The view returns the same editor object again for later rows, so it is listed only once.
        if (std::find(editors_.begin(), editors_.end(), editor) == editors_.end())
            editors_.push_back(editor);
        return editor;
    }

    CParameterListView* view = nullptr;
};

std::optional<std::u16string> CParameterListView::CDataInterface::get_record_text(std::uint32_t column_id,
                                                                                 const void* record, bool for_display) {
    if (!record)
        return std::nullopt;
    const auto& row = *static_cast<const PARAMETER_ROW*>(record);
    if (column_id == COLUMN_NAME)
        return utf8_to_wide_replacing(row.name);
    if (column_id == COLUMN_VALUE)
        return parameter_text(row, for_display);
    return std::nullopt;
}

std::optional<std::u16string> CParameterListView::CDataInterface::set_record_text(std::uint32_t column_id, void* record,
                                                                                 std::u16string_view text,
                                                                                 bool& changed) {
    if (!record || column_id != COLUMN_VALUE)
        return std::nullopt;
    if (set_parameter_text(*static_cast<PARAMETER_ROW*>(record), text)) {
        // changed reports this one edit, while modified stays set across set_rows, so edits to an
        // engine shown earlier still count.
        changed = true;
        view_.modified = true;
    }
    return std::nullopt;
}

CParameterListView::CParameterListView(wxWindow* parent)
    : grid::CGridEditorCtrl(parent, std::make_unique<CModel>()), data_(*this) {
    static_cast<CModel&>(editor_model()).view = this;
    add_sections({grid::CHeaderSection(u"参数", COLUMN_NAME, 150),
                  grid::CHeaderSection(u"内容", COLUMN_VALUE, 300, grid::SECTION_FILL)});
    set_columns({grid::CGridColumn(COLUMN_NAME, grid::COLUMN_ACTIVE, std::make_unique<grid::CDataAcessInterfaceProxy>(&data_)),
                 grid::CGridColumn(COLUMN_VALUE, grid::COLUMN_EDITING,
                                   std::make_unique<grid::CDataAcessInterfaceProxy>(&data_))});
    model().set_data_source(&rows_);
}

grid::CGridInplaceEditor* CParameterListView::choose_editor(const grid::CGridColumn& binding) {
    const int row = model().current_row();
    if (binding.id != COLUMN_VALUE || row < 0 || static_cast<std::size_t>(row) >= rows_.rows.size())
        return nullptr;
    const PARAMETER_ROW& shown = rows_.rows[static_cast<std::size_t>(row)];
    if (shown.name == "path" || !shown.choices.empty()) {
        if (!list_editor_) {
            list_editor_ = new grid::CSimpleGridInplaceCombobox(&body(), model().metrics());
            bind_editor_hooks(list_editor_->hooks);
        }
        // One combobox serves both kinds of row, so each branch below sets browse and values
        // alike; otherwise a button or list from the previous row would remain.
        list_editor_->hide_pick_list();
        if (shown.name == "path") {
            // browse_path is looked up when the button is used, so it can be set later; unset, it
            // counts as no file chosen.
            list_editor_->browse = [this](std::u16string& text) { return browse_path && browse_path(text); };
            list_editor_->values.clear();
        } else {
            list_editor_->browse = nullptr;
            list_editor_->values = shown.choices;
        }
        return list_editor_;
    }
    if (is_secret_row(shown)) {
        if (!secret_editor_) {
            secret_editor_ = new grid::CDefaultGridInplaceEditor(&body(), false, model().metrics(), wxTE_PASSWORD);
            bind_editor_hooks(secret_editor_->hooks);
        }
        return secret_editor_;
    }
    return nullptr;
}

void CParameterListView::set_rows(std::vector<PARAMETER_ROW> rows) {
    // The open edit must be committed while its row still exists; after the swap it would land in
    // the new engine's rows.
    end_parameter_edit();
    rows_.rows = std::move(rows);
    model().set_vertical_scroll_pos(0);
    // Clearing the current row first makes row 0 count as newly chosen even if it was current for
    // the previous engine.
    model().set_current_row(-1, false, true, false);
    model().set_current_row(rows_.rows.empty() ? -1 : 0, false, true, false);
    refresh_rows();
}

void CParameterListView::end_parameter_edit() {
    editor_model().end_edit();
    editor_model().hide_editors();
}

}  // namespace qelt
