#pragma once
// The program's message boxes: a question with Yes, No and Cancel (Cancel the default), and an
// error with OK, each over its owner with the window's own caption.

#include <string_view>

class wxWindow;

namespace qelt {

// Asks a Yes/No/Cancel question with Cancel as the default: wxID_YES, wxID_NO or wxID_CANCEL.
int ask(wxWindow* owner, std::string_view question, std::string_view caption);
// The same question where only Yes goes on.
bool confirm(wxWindow* owner, std::string_view question, std::string_view caption);
void show_error(wxWindow* owner, std::string_view text, std::string_view caption);
void show_information(wxWindow* owner, std::string_view text, std::string_view caption);

}  // namespace qelt
