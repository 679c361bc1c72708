/*
 * Loads a cell's RTF into a styled text box and writes the edited content back as RTF. set_text
 * parses the document into runs that load writes one by one; get_utf8_text goes the other way,
 * with styled_text walking the paragraphs and the builder's writer producing the document. While
 * loading_ is set, text events are ignored, so content put in by code does not count as an edit.
 * After a real edit the lines are counted again at the cell's width, and the grid is told through
 * the hooks when the number differs from the last one stored.
 */
#include "widgets/rich_text_inplace_editor.h"

#include "grid/cell_renderers.h"
#include "grid/dc_text_measurer.h"
#include "grid/rich_text_grid.h"
#include "grid/rtf_writer.h"
#include "grid/text_layout.h"
#include "grid/wx_text.h"

#include <wx/dcclient.h>
#include <wx/settings.h>

#include <algorithm>

namespace qelt::widgets {
namespace {

// The character set number that leaves the choice to the reader.
constexpr unsigned default_character_set = 1;

// A run without a weight counts as plain, and weights heavier than bold count as bold, since a run
// keeps just a yes or no.
bool is_bold(const wxRichTextAttr& attr) {
    return attr.HasFontWeight() && attr.GetFontWeight() >= wxFONTWEIGHT_BOLD;
}

// Text in the editor's base colour is reported as having no colour, so plain text does not pick up
// the screen's text colour in the written document.
std::optional<grid::RGB_COLOR> color_of(const wxRichTextAttr& attr, const wxColour& text_color) {
    if (!attr.HasTextColour() || attr.GetTextColour() == text_color)
        return std::nullopt;
    const wxColour& c = attr.GetTextColour();
    return grid::RGB_COLOR{c.Red(), c.Green(), c.Blue()};
}

// Appends units in a style, joining the last run when it has the same style.
void append_run(grid::STYLED_TEXT& text, std::u16string_view units, bool bold,
                const std::optional<grid::RGB_COLOR>& color) {
    if (units.empty())
        return;
    const std::size_t start = text.text.size();
    text.text.append(units);
    // Bold "ab" at [0, 2) followed by bold "c" becomes one run [0, 3); a change of weight or
    // colour starts a new run at the old end.
    if (!text.runs.empty() && text.runs.back().end == start && text.runs.back().bold == bold &&
        text.runs.back().color == color) {
        text.runs.back().end = text.text.size();
        return;
    }
    text.runs.push_back({start, text.text.size(), bold, color});
}

}  // namespace

void set_rtf_font(CRtfBuilder& builder, const wxFont& font) {
    const int half_points = grid::rtf_half_points(grid::font_pixel_height(font), grid::screen_dpi());
    builder.set_font(font.GetFaceName().utf8_string(), default_character_set, static_cast<unsigned>(half_points));
}

// Stays hidden, one pixel in size and far outside the body until move_to_cell gives it a
// rectangle.
CRichTextInplaceEditor::CRichTextInplaceEditor(wxWindow* body, const grid::CELL_METRICS& metrics)
    : wxRichTextCtrl(body, wxID_ANY, wxEmptyString, wxPoint(-10000, -10000), wxSize(1, 1),
                     wxRE_MULTILINE | wxBORDER_NONE | wxWANTS_CHARS | wxCLIP_SIBLINGS),
      metrics_(metrics), font_(grid::rich_text_font(body->GetFont())) {
    Hide();
    // The text starts where the grid paints a cell's text; the row grows instead of scrolling.
    SetMargins(0, 0);
    ShowScrollbars(wxSHOW_SB_NEVER, wxSHOW_SB_NEVER);
    SetFont(font_);
    // Each loaded run starts from a copy of this style, and styled_text compares colours with its
    // text colour. Zero indents and spacing keep the control from adding room that the grid's line
    // count knows nothing of.
    base_style_.SetFont(font_);
    base_style_.SetTextColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT));
    base_style_.SetAlignment(wxTEXT_ALIGNMENT_LEFT);
    base_style_.SetLeftIndent(0, 0);
    base_style_.SetRightIndent(0);
    base_style_.SetParagraphSpacingBefore(0);
    base_style_.SetParagraphSpacingAfter(0);
    base_style_.SetLineSpacing(wxTEXT_ATTR_LINE_SPACING_NORMAL);
    SetBasicStyle(base_style_);
    SetDefaultStyle(base_style_);
    set_rtf_font(builder_, body->GetFont());
    bind_events();
    // The flag starts out true, so changes count as edits from here on.
    loading_ = false;
}

void CRichTextInplaceEditor::bind_events() {
    Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
        if (loading_)
            return;
        modified = true;
        check_line_count();
    });
    Bind(wxEVT_KEY_DOWN, &CRichTextInplaceEditor::on_key_down, this);
    grid::drop_grid_chars(*this);
    grid::bind_wheel_to_grid(*this, hooks);
}

// Any key first brings the edited cell into view. Keys that are not skipped never reach the
// control, so Tab and Enter go to the grid instead of inserting a tab or a paragraph.
void CRichTextInplaceEditor::on_key_down(wxKeyEvent& event) {
    if (hooks.ensure_visible)
        hooks.ensure_visible(row, column);
    switch (event.GetKeyCode()) {
    case WXK_TAB:
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
        grid::post_key_to_grid(*this, hooks, event);
        return;
    case WXK_ESCAPE:
        restore_loaded();
        return;
    default:
        event.Skip();
    }
}

void CRichTextInplaceEditor::load(const grid::STYLED_TEXT& text) {
    loading_ = true;
    // Neither the loading nor the edits made before it may be undone: recording is suspended here
    // and the older commands are cleared below, otherwise Undo could bring back the previous
    // content.
    BeginSuppressUndo();
    Clear();
    for (const grid::STYLED_RUN& run : text.runs) {
        // Runs are clipped to the text: with 5 units, a run [3, 9) writes units 3 and 4, and a run
        // [5, 9) is skipped. Units that no run covers are not written.
        const std::size_t end = std::min(run.end, text.text.size());
        if (run.start >= end)
            continue;
        wxRichTextAttr style = base_style_;
        style.SetFontWeight(run.bold ? wxFONTWEIGHT_BOLD : wxFONTWEIGHT_NORMAL);
        if (run.color)
            style.SetTextColour(wxColour(run.color->red, run.color->green, run.color->blue));
        SetDefaultStyle(style);
        WriteText(grid::to_wx(std::u16string_view(text.text).substr(run.start, end - run.start)));
    }
    // Otherwise the last run's weight and colour would remain the default for text written later.
    SetDefaultStyle(base_style_);
    EndSuppressUndo();
    GetCommandProcessor()->ClearCommands();
    DiscardEdits();
    SetInsertionPoint(0);
    loading_ = false;
}

void CRichTextInplaceEditor::set_text(const grid::CGridColumn&, std::string_view rtf) {
    // Kept as received, so that Escape can load the same document again.
    loaded_rtf_ = std::string(rtf);
    load(grid::read_rtf(rtf));
    // What the cell shows is what its row was measured with: only later changes resize it.
    line_count_ = count_lines();
    modified = false;
}

// Unlike set_text, this goes through check_line_count, because the row may have grown during the
// edit. A cell loaded with one line and edited to three reports the change back to one.
void CRichTextInplaceEditor::restore_loaded() {
    load(grid::read_rtf(loaded_rtf_));
    SelectAll();
    modified = false;
    check_line_count();
}

// Flattens the buffer into one string with runs. Children that are not paragraphs, and parts of a
// paragraph that are not plain text, are left out.
grid::STYLED_TEXT CRichTextInplaceEditor::styled_text() const {
    grid::STYLED_TEXT result;
    const wxColour text_color = base_style_.GetTextColour();
    bool first = true;
    for (const wxRichTextObject* child : GetBuffer().GetChildren()) {
        const auto* paragraph = wxDynamicCast(child, wxRichTextParagraph);
        if (!paragraph)
            continue;
        // A paragraph break takes the style of the text before it.
        if (!first) {
            // Bold "a" and plain "b" in two paragraphs give "a\n" as the bold run [0, 2) and "b"
            // as [2, 3). With no run before it, the break is plain.
            const bool bold = !result.runs.empty() && result.runs.back().bold;
            const auto color = result.runs.empty() ? std::nullopt : result.runs.back().color;
            append_run(result, u"\n", bold, color);
        }
        first = false;
        for (const wxRichTextObject* part : paragraph->GetChildren()) {
            const auto* text = wxDynamicCast(part, wxRichTextPlainText);
            if (!text)
                continue;
            // The text's own attributes are laid over the paragraph's, so a style set on the whole
            // paragraph is seen too.
            const wxRichTextAttr style = paragraph->GetCombinedAttributes(text->GetAttributes());
            std::u16string units = grid::from_wx(text->GetText());
            // A line break inside a paragraph comes out as the same line feed as a paragraph
            // break.
            std::replace(units.begin(), units.end(), static_cast<char16_t>(wxRichTextLineBreakChar), u'\n');
            append_run(result, units, is_bold(style), color_of(style, text_color));
        }
    }
    return result;
}

std::optional<std::string> CRichTextInplaceEditor::get_utf8_text() const {
    // Writing on a copy leaves builder_ holding just the font set up in the constructor, so one
    // document does not carry over into the next.
    CRtfBuilder builder = builder_;
    std::string rtf;
    grid::write_rtf(builder, styled_text(), rtf);
    return rtf;
}

void CRichTextInplaceEditor::move_to_cell(const grid::GRID_RECT& rect) {
    loading_ = true;
    // Must be set before count_lines, which takes the text width from it. The new count is stored
    // without calling the hook: a move by itself does not ask for another row height.
    cell_rect = rect;
    SetSize(grid::text_editor_rect(rect, metrics_));
    Refresh(false);
    line_count_ = count_lines();
    loading_ = false;
}

int CRichTextInplaceEditor::count_lines() const {
    // Counted with the grid's own layout at the width the grid measures the cell with, so the
    // row is asked to grow exactly when its measured height changes.
    const grid::STYLED_TEXT text = styled_text();
    wxClientDC dc(GetParent());
    const grid::CDcTextMeasurer measurer(dc, font_);
    // A cell 200 wide with a margin of 4 leaves 192 for the text.
    const int width = cell_rect.width() - 2 * metrics_.margin_x;
    return static_cast<int>(grid::layout_text(text.text, text.unit_styles(), width, true, measurer).lines.size());
}

void CRichTextInplaceEditor::check_line_count() {
    if (loading_)
        return;
    const int lines = count_lines();
    if (lines == line_count_)
        return;
    // Stored before the hook runs, so a check made from within the hook finds the count up to date
    // and stops.
    line_count_ = lines;
    if (hooks.text_grown)
        hooks.text_grown();
}

// The work waits until the current event has been handled, and the selection and insertion point
// are read at that time. With no selection, the character after the insertion point goes; at the
// end of the text nothing happens.
void CRichTextInplaceEditor::post_delete() {
    CallAfter([this] {
        if (HasSelection()) {
            DeleteSelection();
            return;
        }
        const long at = GetInsertionPoint();
        if (at < GetLastPosition())
            Remove(at, at + 1);
    });
}

// Queued like post_delete, so posted deletions and characters take effect in the order they were
// posted.
void CRichTextInplaceEditor::post_char(char32_t code) {
    CallAfter([this, code] { WriteText(wxString(wxUniChar(static_cast<unsigned>(code)))); });
}

void use_rich_text_editor(grid::CRichTextGridCtrl& grid) {
    // The grid is captured by reference and must outlive this hook. The body, as parent window,
    // owns the new editor; its hooks are bound after construction, which is why the editor tests
    // them before calling.
    grid.editor_model().editor_hooks.make_rich_text_editor = [&grid]() -> grid::CGridInplaceEditor* {
        auto* editor = new CRichTextInplaceEditor(&grid.body(), grid.model().metrics());
        grid.bind_editor_hooks(editor->hooks);
        return editor;
    };
}

}  // namespace qelt::widgets
