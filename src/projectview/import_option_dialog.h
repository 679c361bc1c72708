#pragma once
// The "导入选项" dialog of an import: one check box per option of the document kind, all clear
// when it opens; OK gives the option word of the ticked boxes.

#include <cstdint>
#include <vector>

#include <wx/dialog.h>

#include "projectview/document_import.h"

class wxCheckBox;

namespace qelt {

class CImportOptionDlg final : public wxDialog {
public:
    CImportOptionDlg(wxWindow* parent, IMPORT_KIND kind);

    // The bits of the boxes ticked now.
    std::uint32_t option_word() const;

private:
    IMPORT_KIND kind_;
    std::vector<wxCheckBox*> boxes_;
};

// Shows the dialog once for a batch and ORs the chosen bits into the word; false when cancelled
// (the word then stays as it was).
bool ask_import_options(wxWindow* parent, IMPORT_KIND kind, std::uint32_t& word);

}  // namespace qelt
