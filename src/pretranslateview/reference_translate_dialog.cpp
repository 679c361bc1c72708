/*
 * Lets the user pick a reference node in a tree of the project, then hands the choice to the
 * reference run. Each tree item carries a reference to its project node, so OK can go from the
 * selected item straight to the node without searching by name. The options are filled only when
 * OK succeeds, and they point into the project, which must stay unchanged while they are in use.
 */
#include "pretranslateview/reference_translate_dialog.h"

#include "grid/grid_resources.h"
#include "grid/wx_text.h"
#include "project/base_file.h"
#include "pretranslateview/run_parent.h"
#include "project/project_file.h"
#include "widgets/dialog_buttons.h"

#include <wx/checkbox.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/treectrl.h>

namespace qelt {
namespace {

// Positions in the project tree's shared image list; they have to follow the order of the pictures
// there.
constexpr int image_folder = 0;
constexpr int image_document = 1;

wxString ui(std::string_view text) { return grid::utf8_to_wx(text); }

// The project node an item of the tree stands for.
class CNodeItemData final : public wxTreeItemData {
public:
    // The tree owns and deletes this object with its item. The node is only referred to, so
    // deleting the tree leaves the project alone.
    explicit CNodeItemData(CBaseFile& node) : node_(node) {}
    CBaseFile& node() const { return node_; }

private:
    CBaseFile& node_;
};

}  // namespace

CRefTranslateOptionsDlg::CRefTranslateOptionsDlg(wxWindow* parent, CProjectFile& project)
    : wxDialog(parent, wxID_ANY, ui(REFERENCE_TRANSLATION_CAPTION), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
    tree_ = new wxTreeCtrl(this, wxID_ANY, wxDefaultPosition, FromDIP(wxSize(280, 300)),
                           wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_SINGLE | wxBORDER_THEME);
    // SetImageList leaves ownership with the caller, as a shared list needs; AssignImageList would
    // make the tree delete it.
    tree_->SetImageList(&grid::project_tree_image_list());
    // Freezing stops repainting while the items are added one by one.
    tree_->Freeze();
    // The default wxTreeItemId is invalid, which tells add_tree_items to create the root.
    const wxTreeItemId root = add_tree_items(project.root, wxTreeItemId());
    tree_->Thaw();
    tree_->SelectItem(root);

    const int gap = FromDIP(8);
    auto* boxes = new wxBoxSizer(wxVERTICAL);
    struct BOX {
        int id;
        const char* text;
        char key;
    };
    for (const BOX& box : {BOX{ID_REFERENCE_CONFIRMED_ONLY, "仅使用已确认的记录", 'F'},
                           BOX{ID_REFERENCE_EXACT_ONLY, "仅使用精确匹配的记录", 'X'},
                           BOX{ID_REFERENCE_STYLE_CODES, "使用参考译文的样式码", 'S'}})
        boxes->Add(new wxCheckBox(this, box.id, widgets::with_access_key(ui(box.text), box.key)),
                   wxSizerFlags().Border(wxBOTTOM, 2 * gap));
    // The lookup by id works only after the loop above has created the boxes.
    static_cast<wxCheckBox*>(FindWindow(ID_REFERENCE_STYLE_CODES))->SetValue(true);
    boxes->AddStretchSpacer();
    boxes->Add(widgets::ok_cancel_buttons(*this, true, true), wxSizerFlags().Right());

    auto* layout = new wxBoxSizer(wxHORIZONTAL);
    layout->Add(tree_, wxSizerFlags(1).Expand().Border(wxALL, gap));
    layout->Add(boxes, wxSizerFlags().Expand().Border(wxTOP | wxRIGHT | wxBOTTOM, gap));
    SetSizerAndFit(layout);
    CentreOnParent();
    widgets::confirm_on_enter(*this);
    Bind(wxEVT_BUTTON, &CRefTranslateOptionsDlg::on_ok, this, wxID_OK);
}

// Adds the folder, then its children in their stored order, calling itself for subfolders. The
// label depends on whether the folder has a parent in the project, while the kind of insertion
// depends on whether the tree item passed in is valid.
wxTreeItemId CRefTranslateOptionsDlg::add_tree_items(CFolder& folder, const wxTreeItemId& parent) {
    const wxString name = folder.parent == nullptr ? ui("项目文件") : grid::to_wx(folder.name);
    const wxTreeItemId item = parent.IsOk()
                                  ? tree_->AppendItem(parent, name, image_folder, image_folder, new CNodeItemData(folder))
                                  : tree_->AddRoot(name, image_folder, image_folder, new CNodeItemData(folder));
    for (const std::unique_ptr<CBaseFile>& child : folder.children) {
        if (child->kind == NODE_FOLDER) {
            add_tree_items(static_cast<CFolder&>(*child), item);
            continue;
        }
        tree_->AppendItem(item, grid::to_wx(child->name), image_document, image_document, new CNodeItemData(*child));
    }
    // Comes after the children are added, since an item has nothing to expand before that.
    if (!folder.children.empty()) tree_->Expand(item);
    return item;
}

bool CRefTranslateOptionsDlg::ticked(int id) const { return static_cast<wxCheckBox*>(FindWindow(id))->GetValue(); }

void CRefTranslateOptionsDlg::on_ok(wxCommandEvent&) {
    const wxTreeItemId selected = tree_->GetSelection();
    // The root carries node data like any other item, so the whole project can be chosen as the
    // reference.
    const auto* data = selected.IsOk() ? static_cast<CNodeItemData*>(tree_->GetItemData(selected)) : nullptr;
    if (data == nullptr) {
        wxMessageBox(ui(SELECT_REFERENCE_MESSAGE), ui(REFERENCE_TRANSLATION_CAPTION), wxOK | wxICON_ERROR, this);
        tree_->SetFocus();
        return;
    }
    // Stores the address of the project's own node, not of the tree's item data, so it stays
    // usable after the dialog's tree is gone.
    options_.selected_item = &data->node();
    options_.confirmed_only = ticked(ID_REFERENCE_CONFIRMED_ONLY);
    options_.exact_only = ticked(ID_REFERENCE_EXACT_ONLY);
    options_.use_style_codes = ticked(ID_REFERENCE_STYLE_CODES);
    EndModal(wxID_OK);
}

bool run_reference_translation(wxWindow* owner, CProjectFile& project, CDataFile& current) {
    CRefTranslateOptionsDlg dialog(parent_of_run(owner), project);
    if (dialog.ShowModal() != wxID_OK) return false;
    // The two arguments select the other overload, which does the filling, so this is not a
    // recursion. The dialog is still alive here, and so are the options it returns by reference.
    return run_reference_translation(current, dialog.options());
}

}  // namespace qelt
