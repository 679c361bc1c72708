#pragma once
// "替换原文" / "替换译文": asks the replacement of the ticked hits and whether it is a regular-expression
// format. "确定" stores both in the search parameter; an empty replacement is confirmed first. The
// dialog is built once and asks as often as the caller likes: building its controls took a third of
// the press of "替换译文".

#include <wx/dialog.h>

#include <string>

#include "search/search_parameter.h"

class wxCheckBox;
class wxTextCtrl;

namespace qelt {

inline constexpr int ID_REPLACEMENT_TEXT = 10001;
inline constexpr int ID_REPLACEMENT_FORMAT = 10002;

class CGetReplaceInfoDlg : public wxDialog {
public:
    explicit CGetReplaceInfoDlg(wxWindow* parent);

    // Asks under the caption, modally: the parameter's replacement and format bit fill the dialog
    // and take what "确定" accepts; the format box can be ticked only for a regular-expression
    // search. wxID_OK when accepted.
    int ask(const std::string& caption, COMPILED_SEARCH_PARAMETER& parameter);

private:
    void on_ok();

    std::string caption_;
    COMPILED_SEARCH_PARAMETER* parameter_ = nullptr;
    wxTextCtrl* replacement_;
    wxCheckBox* format_;
};

}  // namespace qelt
