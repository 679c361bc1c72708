/*
 * Builds a modal information box from nested sizers, an icon beside the text lines above a
 * separator and one button, and returns once the user closes it.
 */
#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include "app/frame_texts.h"
#include "app/main_frame.h"

namespace qelt::app {

namespace {

// The maker's lines under the version.
constexpr const char* MAKER_LINES[] = {
    "开发：OrvaneCAT 开发组",
    "Copyright (C) 2025 OrvaneCAT",
    HOME_PAGE,
    "support@orvanecat.com",
};

}  // namespace

void show_about_box(wxWindow* owner) {
    // The dialog lives on the stack, which works because ShowModal blocks; its destructor deletes
    // the child controls made with new.
    wxDialog dialog(owner, wxID_ANY, wxString::FromUTF8("关于OrvaneCAT"));
    dialog.SetName("QELT_AboutBox");
    auto* lines = new wxBoxSizer(wxVERTICAL);
    lines->Add(new wxStaticText(&dialog, wxID_ANY, wxString::FromUTF8(version_line())), 0, wxBOTTOM, dialog.FromDIP(6));
    for (const char* line : MAKER_LINES)
        lines->Add(new wxStaticText(&dialog, wxID_ANY, wxString::FromUTF8(line)), 0, wxBOTTOM, dialog.FromDIP(6));

    auto* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(new wxStaticBitmap(&dialog, wxID_ANY, wxArtProvider::GetBitmap(wxART_INFORMATION, wxART_MESSAGE_BOX)), 0,
             wxRIGHT, dialog.FromDIP(14));
    top->Add(lines, 1);

    auto* buttons = new wxStdDialogButtonSizer;
    auto* ok = new wxButton(&dialog, wxID_OK, wxString::FromUTF8("确定"));
    ok->SetDefault();
    buttons->AddButton(ok);
    buttons->Realize();

    auto* all = new wxBoxSizer(wxVERTICAL);
    all->Add(top, 0, wxALL, dialog.FromDIP(12));
    all->Add(new wxStaticLine(&dialog), 0, wxEXPAND | wxLEFT | wxRIGHT, dialog.FromDIP(12));
    all->Add(buttons, 0, wxALIGN_RIGHT | wxALL, dialog.FromDIP(10));
    // The dialog takes over the whole sizer tree and is sized to fit it, so this comes after the
    // last Add and before centring, which uses the final size.
    dialog.SetSizerAndFit(all);
    dialog.CentreOnParent();
    dialog.ShowModal();
}

}  // namespace qelt::app
