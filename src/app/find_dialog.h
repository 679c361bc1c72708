#pragma once
// The find window of a main window ("查找"): it collects the pattern and the options and hands
// them to the project view's find, whose answer it shows. It lives from the first find command of
// its window to the window's end; closing it only hides it.

#include <wx/dialog.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "textcore/regex_text.h"

class wxCheckBox;
class wxRadioButton;
class wxTextCtrl;

namespace qelt::app {

// Control ids of the find window.
inline constexpr int ID_FIND_NEXT_BUTTON = 1001;
inline constexpr int ID_FIND_PATTERN = 1002;
inline constexpr int ID_FIND_REGEX = 1003;
inline constexpr int ID_FIND_WHOLE_WORD = 1004;
inline constexpr int ID_FIND_MATCH_CASE = 1005;
inline constexpr int ID_FIND_WRAP = 1006;
inline constexpr int ID_FIND_SOURCE = 1007;
inline constexpr int ID_FIND_TARGET = 1008;
inline constexpr int ID_FIND_NOTE = 1009;
inline constexpr int ID_FIND_UP = 1010;
inline constexpr int ID_FIND_DOWN = 1011;

// The options a window's find starts with: wrap around, downwards, every option box but the
// regular expression ticked.
inline constexpr std::uint32_t FIND_INITIAL_OPTIONS = 0x3EE;

class CFindDialogWithMessageFilter : public wxDialog {
public:
    // The search: the option word, the pattern as typed and, in regular-expression mode, its
    // expression; the message to show, empty for none.
    using SEARCH = std::function<std::string(std::uint32_t options, std::u16string_view pattern,
                                             const std::optional<TEXT_REGEX>& expression)>;

    // Created hidden; "循环" is ticked from the option word, "原文" and "向下" chosen.
    CFindDialogWithMessageFilter(wxWindow* parent, std::uint32_t options, SEARCH search);

    // One search with the controls' options. Interactive (the button): an empty pattern or a bad
    // expression is said in a box. False only when nothing was searched and nothing was said.
    bool find(bool interactive);
    // The option word of the last search.
    std::uint32_t options() const { return options_; }

private:
    std::uint32_t options_from_controls() const;
    void on_regex_clicked();
    void refuse(const char* message);

    std::uint32_t options_;
    SEARCH search_;
    wxTextCtrl* pattern_;
    wxCheckBox* regex_;
    wxCheckBox* whole_word_;
    wxCheckBox* match_case_;
    wxCheckBox* wrap_;
    wxRadioButton* source_;
    wxRadioButton* target_;
    wxRadioButton* note_;
    wxRadioButton* down_;
};

}  // namespace qelt::app
