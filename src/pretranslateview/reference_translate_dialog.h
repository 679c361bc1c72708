#pragma once
// Reference translation from the project window: the document or folder whose translations serve
// as references, chosen in a tree of the project, and the three options of the run.

#include "pretranslate/reference_translation.h"

#include <wx/dialog.h>

class wxCheckBox;
class wxTreeCtrl;
class wxTreeItemId;

namespace qelt {

class CDataFile;
class CFolder;
class CProjectFile;

enum REFERENCE_TRANSLATE_ID : int {
    ID_REFERENCE_CONFIRMED_ONLY = 10001,
    ID_REFERENCE_EXACT_ONLY = 10002,
    ID_REFERENCE_STYLE_CODES = 10003,
};

// The tree shows the project's folders and documents under "项目文件", expanded, with the root
// selected; "使用参考译文的样式码" starts ticked. OK without a selected item is refused.
class CRefTranslateOptionsDlg final : public wxDialog {
public:
    CRefTranslateOptionsDlg(wxWindow* parent, CProjectFile& project);

    // Valid after wxID_OK.
    const REFERENCE_TRANSLATE_OPTIONS& options() const { return options_; }
    wxTreeCtrl& tree() const { return *tree_; }

private:
    wxTreeItemId add_tree_items(CFolder& folder, const wxTreeItemId& parent);
    bool ticked(int id) const;
    void on_ok(wxCommandEvent& event);

    wxTreeCtrl* tree_;
    REFERENCE_TRANSLATE_OPTIONS options_;
};

// Asks for the references over the active window and fills the untranslated units of the
// current document from them; true when any unit was filled (the caller then shows the
// document's rows again). The document is marked modified whenever the run took place.
bool run_reference_translation(wxWindow* owner, CProjectFile& project, CDataFile& current);

}  // namespace qelt
