#pragma once
// The "全角/半角转换" command of a document: its options dialog (direction and character
// classes) and the command that runs it over the document's translations.

#include "text/width_conversion.h"

#include <wx/dialog.h>

class wxCheckBox;
class wxRadioButton;

namespace qelt {
class CDataFile;
}

namespace qelt::app {

// Control ids of the dialog.
inline constexpr int ID_HALF_TO_FULL = 10001;
inline constexpr int ID_FULL_TO_HALF = 10002;
inline constexpr int ID_CONVERT_LETTERS = 10003;
inline constexpr int ID_CONVERT_DIGITS = 10004;
inline constexpr int ID_CONVERT_SYMBOLS = 10005;

// Asks for the direction and the character classes of a width conversion. The choices are
// taken when the user presses "确定" (the dialog then ends with wxID_OK); "取消" or closing
// ends it with wxID_CANCEL and leaves them as they were.
class CCharacterConversionOptionsDlg : public wxDialog {
public:
    explicit CCharacterConversionOptionsDlg(wxWindow* parent);

    WIDTH_CLASS_MASK class_mask() const { return class_mask_; }
    bool converts_to_fullwidth() const { return to_full_; }

    bool TransferDataFromWindow() override;

private:
    wxRadioButton* half_to_full_;
    wxCheckBox* letters_;
    wxCheckBox* digits_;
    wxCheckBox* symbols_;
    WIDTH_CLASS_MASK class_mask_ = 0;
    bool to_full_ = true;
};

// Runs the options dialog over the parent and converts every translation of the document as
// chosen; true when a target text changed. Translations left unconverted are reported to the
// user.
bool convert_character_width(CDataFile& file, wxWindow* parent);

}  // namespace qelt::app
