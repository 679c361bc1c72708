/*
 * Fills a list of engines with ticks and shows the selected engine's parameters in a grid beside
 * it. The derived page supplies the data through load_engines, engine_rows and store_engine_rows,
 * with an engine known by its position in the loaded list. disabled_at_opening_ holds one entry
 * per list item, so its size also bounds the valid indices. shown_ names the engine whose rows the
 * grid holds; it may change only after those rows were stored.
 */
#include "settingsview/engine_list_page.h"

#include "grid/file_dialogs.h"
#include "grid/wx_text.h"
#include "settingsview/parameter_list_view.h"
#include "textcore/utf8.h"

#include <wx/checklst.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#include <filesystem>
#include <utility>

namespace qelt {

CEngineListPage::CEngineListPage(wxWindow* parent, std::u16string title, std::u16string model_filter,
                                 std::u16string model_extension)
    : CSettingsPage(parent, std::move(title)),
      model_filter_(std::move(model_filter)),
      model_extension_(std::move(model_extension)) {}

void CEngineListPage::build() {
    const int m = menu_bar_height(*this);
    list_ = new wxCheckListBox(this, wxID_ANY);
    for (const ENGINE_ENTRY& engine : load_engines()) {
        const unsigned item = static_cast<unsigned>(list_->Append(grid::utf8_to_wx(engine.name)));
        list_->Check(item, !engine.disabled);
        disabled_at_opening_.push_back(engine.disabled);
    }
    auto* box = new wxStaticBoxSizer(wxVERTICAL, this, ui_text("设置(&S)"));
    grid_ = new CParameterListView(box->GetStaticBox());
    let_page_size_grid(*grid_);
    grid_->browse_path = [this](std::u16string& path) { return choose_model_file(path); };
    box->Add(grid_, wxSizerFlags(1).Expand().Border(wxALL, m / 2));
    list_->Bind(wxEVT_LISTBOX, [this](wxCommandEvent& event) { select_engine(event.GetSelection()); });

    auto* layout = new wxBoxSizer(wxHORIZONTAL);
    layout->Add(list_, wxSizerFlags(1).Expand().Border(wxLEFT | wxTOP | wxBOTTOM, m));
    layout->AddSpacer(m / 2);
    layout->Add(box, wxSizerFlags(2).Expand().Border(wxRIGHT | wxTOP | wxBOTTOM, m));
    SetSizer(layout);
}

// The open cell edit is ended first so that its text is among the rows being stored. With shown_
// at -1 nothing is stored. The grid is used in either case, so build has to come first.
void CEngineListPage::keep_shown_rows() {
    grid_->end_parameter_edit();
    if (shown_ >= 0 && static_cast<std::size_t>(shown_) < disabled_at_opening_.size())
        store_engine_rows(static_cast<std::size_t>(shown_), grid_->rows());
}

void CEngineListPage::select_engine(int index) {
    keep_shown_rows();
    // An index outside the list, such as the -1 of a cleared selection, empties the grid.
    if (index < 0 || static_cast<std::size_t>(index) >= disabled_at_opening_.size()) {
        shown_ = -1;
        grid_->set_rows({});
        return;
    }
    shown_ = index;
    grid_->set_rows(engine_rows(static_cast<std::size_t>(index)));
}

bool CEngineListPage::choose_model_file(std::u16string& path) {
    const grid::FILE_DIALOG_REQUEST request{{{model_filter_, u"*." + model_extension_}},
                                            model_extension_,
                                            u"打开文件",
                                            std::filesystem::path(wide_to_utf8(browse_start_folder(path)))};
    std::filesystem::path chosen = std::filesystem::path(wide_to_utf8(path));
    if (!grid::show_open_file_dialog(request, chosen))
        return false;
    const std::u16string chosen_text = utf8_view_to_wide(chosen.string());
    // path is written only on success, so after a cancelled dialog, the same file or a refused one
    // the caller keeps its old value.
    if (chosen_text == path || refuse_model_file(chosen_text))
        return false;
    path = chosen_text;
    return true;
}

bool CEngineListPage::is_ticked(std::size_t engine) const {
    return list_->IsChecked(static_cast<unsigned>(engine));
}

bool CEngineListPage::ticks_changed() const {
    // A tick means enabled while the kept flag means disabled, so equal values are the changed
    // ones: opened disabled (true) and now ticked (true) is a change.
    for (std::size_t i = 0; i < disabled_at_opening_.size(); ++i)
        if (is_ticked(i) == disabled_at_opening_[i])
            return true;
    return false;
}

}  // namespace qelt
