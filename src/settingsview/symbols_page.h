#pragma once
// The frequent-symbols page of the software settings: the symbol list as plain text, one symbol
// per line, handed to the list (and its file) when the sheet closes.

#include "settingsview/settings_sheet.h"

#include <filesystem>
#include <string>

class wxTextCtrl;

namespace qelt {

class CSymbolList;

class CSymbolsPage final : public CSettingsPage {
public:
    CSymbolsPage(wxWindow* parent, CSymbolList& symbols, std::filesystem::path user_folder);

    bool symbols_changed = false;
    // Why "symbols.txt" could not be written; empty when it was (or nothing needed writing).
    std::string save_error;

    wxTextCtrl* editor() const { return editor_; }

protected:
    void build() override;
    void commit() override;

private:
    CSymbolList& symbols_;
    std::filesystem::path user_folder_;
    wxTextCtrl* editor_ = nullptr;
};

}  // namespace qelt
