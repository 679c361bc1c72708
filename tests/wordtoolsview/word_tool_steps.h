#pragma once
// What the window tests of the word tools do the way the user does it, and the message catalogue
// they count and extract from.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/textctrl.h>

#include "grid/grid_editor_ctrl.h"
#include "grid/wx_text.h"
#include "project/tm_database.h"
#include "testing/dialog_script.h"
#include "testing/display_keys.h"
#include "testing/glyph_check.h"
#include "testing/temp_dir.h"
#include "testing/ui.h"
#include "wordtoolsview/word_freq_dialog.h"

#include <gtest/gtest.h>

namespace qelt::testing {

using PAIRS = std::vector<std::pair<std::string, std::string>>;

inline void click(wxWindow& button) {
    wxCommandEvent event(wxEVT_BUTTON, button.GetId());
    event.SetEventObject(&button);
    button.GetEventHandler()->ProcessEvent(event);
}

// A key as the dialog first sees it, before the focused window.
inline void send_dialog_key(wxDialog& dialog, wxWindow& focus, int key) {
    wxKeyEvent event(wxEVT_CHAR_HOOK);
    event.m_keyCode = key;
    event.SetEventObject(&focus);
    dialog.GetEventHandler()->ProcessEvent(event);
}

// Saves the window's picture under the name, checks that every label has its glyphs, and closes
// the window with Escape pressed in `focus`.
inline void picture_and_escape(wxDialog& dialog, wxWindow& focus, const char* name) {
    pump_events();
    save_screenshot(dialog, name);
    EXPECT_EQ(labels_missing_glyphs(dialog), std::vector<std::string>{});
    send_dialog_key(dialog, focus, WXK_ESCAPE);
}

// Opens the editor of the current row's cell at the display position of the list, as a click and
// F2 do, and returns it (null when none opened).
inline wxTextCtrl* open_cell_editor(grid::CGridEditorCtrl& list, int position) {
    grid::GRID_RECT rect;
    if (!list.model().get_cell_rect(rect, static_cast<std::size_t>(list.model().current_row()), position))
        return nullptr;
    send_mouse(list.body(), wxEVT_LEFT_DOWN, rect.left + 5, rect.top + 3);
    send_mouse(list.body(), wxEVT_LEFT_UP, rect.left + 5, rect.top + 3);
    pump_events();
    send_key(list.body(), WXK_F2);
    return dynamic_cast<wxTextCtrl*>(list.editor_model().open_editor());
}

// Types a text into the current row's cell at the display position of the list, as a click, F2
// and typing do, and returns the cell's editor (null when none opened). The text is not kept yet.
inline wxTextCtrl* type_without_keeping(grid::CGridEditorCtrl& list, int position, std::u16string_view text) {
    wxTextCtrl* editor = open_cell_editor(list, position);
    if (editor == nullptr) return nullptr;
    // GTK's entry takes no synthetic key presses: the text goes in as typing would leave it.
    editor->SelectAll();
    editor->WriteText(grid::to_wx(text));
    return editor;
}

// Types a text into the current row's cell at the display position of the list and keeps it with
// Enter.
inline void type_into_cell(grid::CGridEditorCtrl& list, int position, std::u16string_view text) {
    wxTextCtrl* editor = type_without_keeping(list, position, text);
    ASSERT_NE(editor, nullptr);
    send_key(*editor, WXK_RETURN);
    pump_events();
}

// Lets the next dialog run: `before` readies it, then the key goes through the display into its
// window with the id, as the user presses it. `ended` tells whether the key ended the dialog; one
// it left open is ended with wxID_ABORT, so that the test goes on.
inline void press_in_next_dialog(CDialogScript& script, int key, int focus_id, bool& ended,
                                 std::function<void(wxDialog&)> before = {}) {
    script.then([=, &ended](wxDialog& shown) {
        shown.CallAfter([=, &ended, &shown] {
            if (before) before(shown);
            wxWindow* focus = shown.FindWindow(focus_id);
            ended = focus != nullptr &&
                    press_through_display(shown, *focus, key, wxMOD_NONE, [&shown] { return !shown.IsModal(); });
            if (shown.IsModal()) shown.EndModal(wxID_ABORT);
        });
        return wxID_NONE;
    });
}

inline wxTextCtrl& edit(wxDialog& dialog, int id) { return dynamic_cast<wxTextCtrl&>(*dialog.FindWindow(id)); }

// "加入词语" in the word-frequency window with a typed word, the script answering its dialog.
inline void add_listed_word(CDialogScript& script, wxDialog& window, const char* word, bool ignore_case = false,
                            bool inflected = true) {
    script.press(wxID_OK, [=](wxDialog& shown) {
        edit(shown, ID_ADD_WORD_TEXT).ChangeValue(wxString::FromUTF8(word));
        dynamic_cast<wxCheckBox&>(*shown.FindWindow(ID_ADD_WORD_IGNORE_CASE)).SetValue(ignore_case);
        dynamic_cast<wxCheckBox&>(*shown.FindWindow(ID_ADD_WORD_INFLECTED)).SetValue(inflected);
    });
    click(*window.FindWindow(ID_WORD_FREQ_ADD_WORD));
}

// The catalogue's lines as pairs: every 29th Chinese line was left out of the catalogue's pairs.
inline PAIRS catalogue_pairs() {
    const auto lines = [](const char* name) {
        std::vector<std::string> result;
        const std::string text = read_file_bytes(test_data_dir() / "catalogue" / name);
        std::size_t start = 0;
        for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            result.push_back(text.substr(start, end - start));
        return result;
    };
    const std::vector<std::string> english = lines("en.txt");
    const std::vector<std::string> chinese = lines("zh.txt");
    PAIRS pairs;
    for (std::size_t i = 0, k = 0; i < english.size() && k < chinese.size(); ++i) {
        if ((i + 1) % 29 != 0) pairs.emplace_back(english[i], chinese[k++]);
    }
    return pairs;
}

inline void fill_memory(CDynamicTMDatabase& memory, const PAIRS& pairs) {
    std::vector<CDynamicTMDatabase::TEXT_PAIR> views(pairs.begin(), pairs.end());
    memory.add_pairs(std::move(views));
}

}  // namespace qelt::testing
