/*
 * Builds the review toolbar and the comment editor below it, and turns button clicks and key
 * presses into three callbacks set by the owners. One table pairs tool ids with letters, and both
 * the tips and the key lookup read it, so the key shown in a tip is the key that works. Clicks
 * come through the panel's wxEVT_TOOL binding and keys through on_char_hook, and both end in
 * run_tool. The project kind picks the wording and icon of the accept tool at construction and is
 * not kept.
 */
#include "editor/proofreading_panel.h"

#include <algorithm>
#include <iterator>

#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/toolbar.h>
#include <wx/utils.h>

#include "grid/font_cache.h"
#include "grid/grid_resources.h"
#include "grid/wx_text.h"

namespace qelt {

namespace {

constexpr int COMMENT_STYLE = 1;
const wxColour COMMENT_COLOR(255, 0, 0);

struct REVIEW_TOOL {
    int id;
    char key;  // with Alt+Shift
};

// A tool missing here gets an empty tip and no key, even if the toolbar has a button for it. The
// letters are capitals because wxWidgets reports letter keys as capitals in key-hook events.
constexpr REVIEW_TOOL review_tools[] = {
    {ID_REVIEW_ADD_MESSAGE, 'M'},
    {ID_REVIEW_PREVIOUS, 'P'},
    {ID_REVIEW_NEXT, 'N'},
    {ID_REVIEW_ACCEPT, 'K'},
};

const REVIEW_TOOL* find_review_tool(int id) {
    const auto found = std::find_if(std::begin(review_tools), std::end(review_tools),
                                    [id](const REVIEW_TOOL& tool) { return tool.id == id; });
    return found == std::end(review_tools) ? nullptr : &*found;
}

const char* review_tool_text(PROJECT_KIND kind, int id) {
    switch (id) {
    case ID_REVIEW_ACCEPT: return kind == PROJECT_PROOFREADING ? "核准" : "接受";
    case ID_REVIEW_PREVIOUS: return "上一句";
    case ID_REVIEW_NEXT: return "下一句";
    case ID_REVIEW_ADD_MESSAGE: return "添加消息";
    default: return "";
    }
}

}  // namespace

std::string review_tool_tip(PROJECT_KIND kind, int id) {
    const REVIEW_TOOL* tool = find_review_tool(id);
    if (tool == nullptr)
        return {};
    return std::string(review_tool_text(kind, id)) + " (Alt+Shift+" + tool->key + ")";
}

int review_tool_for_key(int key_code, bool alt, bool shift) {
    if (!alt || !shift)
        return 0;
    for (const REVIEW_TOOL& tool : review_tools)
        if (tool.key == key_code)
            return tool.id;
    return 0;
}

// The sign carries the direction and the size the Ctrl state, so one int tells navigate both: Ctrl
// with the previous tool gives -3, the next tool without Ctrl gives 1.
int review_navigation_step(int id, bool ctrl) {
    const int step = ctrl ? 3 : 1;
    if (id == ID_REVIEW_PREVIOUS)
        return -step;
    if (id == ID_REVIEW_NEXT)
        return step;
    return 0;
}

CTranslationProofreadingPanel::CProofreadingEditor::CProofreadingEditor(wxWindow* parent)
    : grid::CScintillaEditImpl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_STATIC) {
    set_up_plain(grid::interface_font());
    StyleSetForeground(COMMENT_STYLE, COMMENT_COLOR);
}

CTranslationProofreadingPanel::CTranslationProofreadingPanel(wxWindow* parent, PROJECT_KIND kind)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxCLIP_CHILDREN) {
    create_toolbar(kind);
    editor_ = new CProofreadingEditor(this);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(toolbar_, 0, wxEXPAND);
    sizer->Add(editor_, 1, wxEXPAND);
    SetSizer(sizer);
    // A tool event carries no modifier keys, so Ctrl is read from the keyboard state when the
    // click is handled.
    Bind(wxEVT_TOOL, [this](wxCommandEvent& event) { run_tool(event.GetId(), wxGetMouseState().ControlDown()); });
    Bind(wxEVT_CHAR_HOOK, &CTranslationProofreadingPanel::on_char_hook, this);
}

void CTranslationProofreadingPanel::create_toolbar(PROJECT_KIND kind) {
    toolbar_ = new wxToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                             wxTB_HORIZONTAL | wxTB_FLAT | wxTB_NODIVIDER);
    toolbar_->SetToolBitmapSize(wxSize(24, 24));
    auto* label = new wxStaticText(toolbar_, wxID_ANY, grid::utf8_to_wx(" 审核意见 "));
    label->SetFont(grid::interface_font());
    toolbar_->AddControl(label);
    wxImageList& icons = grid::review_toolbar_icons();
    const auto add = [&](int id, int image) {
        const wxString tip = grid::utf8_to_wx(review_tool_tip(kind, id));
        toolbar_->AddTool(id, wxString(), icons.GetBitmap(image), tip);
    };
    add(ID_REVIEW_ADD_MESSAGE, grid::REVIEW_ICON_ADD_MESSAGE);
    toolbar_->AddSeparator();
    add(ID_REVIEW_PREVIOUS, grid::REVIEW_ICON_PREVIOUS);
    add(ID_REVIEW_NEXT, grid::REVIEW_ICON_NEXT);
    toolbar_->AddSeparator();
    // The icon follows the same test as the wording in review_tool_text; change both together or
    // the button and its tip disagree.
    add(ID_REVIEW_ACCEPT, kind == PROJECT_PROOFREADING ? grid::REVIEW_ICON_APPROVE : grid::REVIEW_ICON_ACCEPT);
    toolbar_->Realize();
}

void CTranslationProofreadingPanel::run_tool(int id, bool ctrl) {
    switch (id) {
    case ID_REVIEW_ACCEPT:
        // Calling an empty std::function would throw std::bad_function_call, hence the test before
        // each callback.
        if (accept)
            accept();
        return;
    case ID_REVIEW_ADD_MESSAGE:
        if (add_message)
            add_message();
        return;
    case ID_REVIEW_PREVIOUS:
    case ID_REVIEW_NEXT:
        if (navigate)
            navigate(review_navigation_step(id, ctrl));
        return;
    default:
        return;
    }
}

void CTranslationProofreadingPanel::on_char_hook(wxKeyEvent& event) {
    const int id = review_tool_for_key(event.GetKeyCode(), event.AltDown(), event.ShiftDown());
    if (id == 0) {
        // Skipping passes the key on to the comment editor, so ordinary typing works; a matched
        // key is not skipped and stops here.
        event.Skip();
        return;
    }
    run_tool(id, event.ControlDown());
}

}  // namespace qelt
