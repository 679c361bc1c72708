/*
 * Shows the symbol list in a multi-line text box and, on commit, parses the text back and hands it
 * to the list. The list decides whether anything changed, and the page keeps that answer and any
 * write error for the code that ran the sheet.
 */
#include "settingsview/symbols_page.h"

#include "grid/font_cache.h"
#include "grid/wx_text.h"
#include "settingsview/symbol_list.h"

#include <wx/sizer.h>
#include <wx/textctrl.h>

namespace qelt {

CSymbolsPage::CSymbolsPage(wxWindow* parent, CSymbolList& symbols, std::filesystem::path user_folder)
    : CSettingsPage(parent, u"常用符号"), symbols_(symbols), user_folder_(std::move(user_folder)) {}

void CSymbolsPage::build() {
    std::u16string text;
    for (const std::u16string& symbol : symbols_.get()) {
        if (!text.empty())
            text += u"\n";
        text += symbol;
    }
    editor_ = new wxTextCtrl(this, wxID_ANY, grid::to_wx(text), wxDefaultPosition, wxDefaultSize,
                             wxTE_MULTILINE | wxHSCROLL | wxVSCROLL);
    if (const grid::CFontCache* fonts = grid::font_cache())
        editor_->SetFont(fonts->default_font());
    auto* layout = new wxBoxSizer(wxVERTICAL);
    layout->Add(editor_, wxSizerFlags(1).Expand().Border(wxALL, menu_bar_height(*this)));
    SetSizer(layout);
}

// Relies on build() having made editor_, which commit_if_built() ensures. Edits that parse to the
// same list, such as added blank lines, change nothing and write no file. After a failed write
// both symbols_changed and save_error are set, since the list was replaced anyway.
void CSymbolsPage::commit() {
    if (symbols_.set(parse_symbols(editor_->GetValue().utf8_string()), user_folder_, save_error))
        symbols_changed = true;
}

}  // namespace qelt
