#pragma once
// The two-column parameter grid of the engine pages ("参数" / "内容"). The value cell is edited in
// a single-line field; "path" through a browse button, a parameter with choices through its list,
// and a secret in a password field that starts empty.

#include "settingsview/parameter_edits.h"

#include "grid/grid_editor_ctrl.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qelt {

class CParameterListView final : public grid::CGridEditorCtrl {
public:
    explicit CParameterListView(wxWindow* parent);

    // Shows the rows of another engine, row 0 current (none when empty).
    void set_rows(std::vector<PARAMETER_ROW> rows);
    std::vector<PARAMETER_ROW>& rows() { return rows_.rows; }
    // Commits an open editor and closes it.
    void end_parameter_edit();

    // Set whenever an edit was taken.
    bool modified = false;
    // Runs for the "path" row's button with the current text; true when it chose another file.
    std::function<bool(std::u16string& path)> browse_path;

    grid::CSimpleGridInplaceCombobox* list_editor() const { return list_editor_; }
    grid::CDefaultGridInplaceEditor* secret_editor() const { return secret_editor_; }

private:
    class CModel;
    class CDataInterface final : public grid::CDataAcessInterface {
    public:
        explicit CDataInterface(CParameterListView& view) : view_(view) {}
        std::optional<std::u16string> get_record_text(std::uint32_t column_id, const void* record,
                                                      bool for_display) override;
        std::optional<std::u16string> set_record_text(std::uint32_t column_id, void* record, std::u16string_view text,
                                                      bool& changed) override;

    private:
        CParameterListView& view_;
    };

    grid::CGridInplaceEditor* choose_editor(const grid::CGridColumn& binding);

    CDataInterface data_;
    grid::CVectorDataSource<PARAMETER_ROW> rows_;
    grid::CSimpleGridInplaceCombobox* list_editor_ = nullptr;
    grid::CDefaultGridInplaceEditor* secret_editor_ = nullptr;
};

}  // namespace qelt
