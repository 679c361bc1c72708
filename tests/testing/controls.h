#pragma once
// Clicks on a dialog's controls as the toolkit delivers them: the control's value changes first,
// then its command event goes to its handlers; keys the dialog itself handles.

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/event.h>
#include <wx/listbox.h>
#include <wx/radiobut.h>
#include <wx/window.h>

#include <cstddef>
#include <string>
#include <vector>

namespace qelt::testing {

template <typename Control>
Control* find_control(wxWindow& dialog, int id) {
    return dynamic_cast<Control*>(dialog.FindWindow(id));
}

inline void click_radio(wxWindow& dialog, int id) {
    auto* button = find_control<wxRadioButton>(dialog, id);
    ASSERT_NE(button, nullptr);
    button->SetValue(true);
    wxCommandEvent event(wxEVT_RADIOBUTTON, id);
    event.SetEventObject(button);
    event.SetInt(1);
    button->GetEventHandler()->ProcessEvent(event);
}

inline void click_check_box(wxWindow& dialog, int id) {
    auto* box = find_control<wxCheckBox>(dialog, id);
    ASSERT_NE(box, nullptr);
    box->SetValue(!box->GetValue());
    wxCommandEvent event(wxEVT_CHECKBOX, id);
    event.SetEventObject(box);
    event.SetInt(box->GetValue());
    box->GetEventHandler()->ProcessEvent(event);
}

inline void click_button(wxWindow& dialog, int id) {
    wxWindow* button = dialog.FindWindow(id);
    ASSERT_NE(button, nullptr);
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(event);
}

// Selects the row of the list box, as a click on it does.
inline void select_list_row(wxWindow& dialog, int id, int row) {
    auto* list = find_control<wxListBox>(dialog, id);
    ASSERT_NE(list, nullptr);
    list->SetSelection(row);
    wxCommandEvent event(wxEVT_LISTBOX, id);
    event.SetEventObject(list);
    event.SetInt(row);
    list->GetEventHandler()->ProcessEvent(event);
}

// The labels of the dialog's controls as the toolkit holds them, access keys included; "?" for an
// id the dialog lacks.
inline std::vector<std::string> control_labels(wxWindow& dialog, const std::vector<int>& ids) {
    std::vector<std::string> labels;
    for (const int id : ids) {
        const wxWindow* control = dialog.FindWindow(id);
        labels.push_back(control != nullptr ? control->GetLabel().utf8_string() : "?");
    }
    return labels;
}

// The labels of the buttons and boxes under `window` that give no access key; `seen` counts the
// buttons and boxes, so a test can tell a window without any from one that has them all.
inline void collect_labels_without_access_key(wxWindow& window, std::vector<std::string>& labels, std::size_t& seen) {
    for (wxWindow* child : window.GetChildren()) {
        if (dynamic_cast<wxButton*>(child) || dynamic_cast<wxCheckBox*>(child) || dynamic_cast<wxRadioButton*>(child)) {
            ++seen;
            if (child->GetLabel().Find('&') == wxNOT_FOUND) labels.push_back(child->GetLabel().utf8_string());
        }
        collect_labels_without_access_key(*child, labels, seen);
    }
}

// Escape as a dialog sees it before any of its controls.
inline void press_escape(wxWindow& dialog) {
    wxKeyEvent key(wxEVT_CHAR_HOOK);
    key.m_keyCode = WXK_ESCAPE;
    key.SetEventObject(&dialog);
    dialog.GetEventHandler()->ProcessEvent(key);
}

}  // namespace qelt::testing
