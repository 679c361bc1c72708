/*
 * Builds the two read-mostly text views of the review panel and stacks them in a splitter. The
 * upper one holds the suggestion, with a text style and two indicators prepared for the
 * comparison's marks; the lower one is refilled with the whole thread each time and coloured by
 * the side that wrote each message.
 */
#include "editor/suggestion_panel.h"

#include "grid/font_cache.h"

namespace qelt {

namespace {

// Style numbers belong to one view, so both views can use 1 for different colours.
constexpr int MARKED_STYLE = 1;
constexpr int REVIEWER_STYLE = 1;
constexpr int TRANSLATOR_STYLE = 2;
const wxColour MARKED_COLOR(255, 0, 0);
const wxColour REVIEWER_COLOR(0, 0, 128);
const wxColour TRANSLATOR_COLOR(0, 128, 0);
const wxColour CHANGED_WORD_COLOR(0, 255, 0);
const wxColour ONE_SIDE_WORD_COLOR(0, 0, 255);

}  // namespace

CTranslationSuggestionPanel::CSuggestionTranslationView::CSuggestionTranslationView(wxWindow* parent,
                                                                                   const wxFont& font)
    : grid::CScintillaEditImpl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_STATIC) {
    set_up_plain(font);
    StyleSetForeground(MARKED_STYLE, MARKED_COLOR);
    // Indicators are drawn independently of the text styles, so a word can carry a box and the
    // marked colour at once.
    IndicatorSetStyle(DIFF_CHANGED_INDICATOR, wxSTC_INDIC_STRAIGHTBOX);
    IndicatorSetForeground(DIFF_CHANGED_INDICATOR, CHANGED_WORD_COLOR);
    IndicatorSetStyle(DIFF_ONE_SIDE_INDICATOR, wxSTC_INDIC_STRAIGHTBOX);
    IndicatorSetForeground(DIFF_ONE_SIDE_INDICATOR, ONE_SIDE_WORD_COLOR);
}

void CTranslationSuggestionPanel::CSuggestionTranslationView::set_text(std::string_view text) {
    load_text(text);
}

CTranslationSuggestionPanel::CRevisionHistoryView::CRevisionHistoryView(wxWindow* parent)
    : grid::CScintillaEditImpl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_STATIC) {
    set_up_plain(grid::interface_font());
    StyleSetForeground(REVIEWER_STYLE, REVIEWER_COLOR);
    StyleSetForeground(TRANSLATOR_STYLE, TRANSLATOR_COLOR);
    SetReadOnly(true);
}

void CTranslationSuggestionPanel::CRevisionHistoryView::set_messages(const std::vector<REVIEW_MESSAGE>& messages) {
    // A read-only Scintilla control ignores changes made by the program too, so the lock is lifted
    // for the refill.
    SetReadOnly(false);
    ClearAll();
    for (const REVIEW_MESSAGE& message : messages) {
        // Comparing addresses recognises the first message even when a later one has the same
        // text.
        if (&message != &messages.front())
            AppendTextRaw("\n\n", 2);
        // Taken after the separator, so the style covers the message alone. Lengths are in bytes,
        // as styling needs them.
        const int start = GetTextLength();
        AppendTextRaw(message.text.data(), static_cast<int>(message.text.size()));
        StartStyling(start);
        SetStyling(GetTextLength() - start, message.side == REVIEW_SIDE_REVISION ? TRANSLATOR_STYLE : REVIEWER_STYLE);
    }
    // Undo must not bring back the previous sentence's thread.
    EmptyUndoBuffer();
    SetSavePoint();
    SetReadOnly(true);
    // The newest message is the one to read.
    const int last_line = GetLineCount() - 1;
    // Lines count from 0, so a thread of a single line has nothing to scroll to.
    if (messages.empty() || last_line < 1)
        return;
    EnsureVisibleEnforcePolicy(last_line);
    GotoLine(last_line);
}

CTranslationSuggestionPanel::CTranslationSuggestionPanel(wxWindow* parent, const wxFont& target_font)
    : CSplitterWindowImpl(parent, BAR::horizontal, SUGGESTION_PANEL_LAYOUT),
      suggestion_(new CSuggestionTranslationView(this, target_font)), history_(new CRevisionHistoryView(this)) {
    set_panes(suggestion_, history_);
}

}  // namespace qelt
