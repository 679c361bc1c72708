/*
 * Colours the terms of the current parse in the source editor and drives the popup that translates
 * what lies under the mouse. Dwell events and selection changes meet in hover_at, which turns the
 * mouse point into a text position and then takes either the selection or the parsed term there.
 * What the popup shows is remembered as a span, a selection and a list of entries, so that a
 * repeated hover can be recognised and a clicked line traced back to its dictionary entry.
 * Positions in the editor count the tag markers; offsets into the record's source do not.
 */
#include "editor/source_editor_terms.h"

#include <wx/utils.h>

#include "base/settings_store.h"
#include "dictionaryview/word_dialog.h"
#include "editor/dictionary_suggestions.h"
#include "editor/selection_tooltip.h"
#include "editor/sentence_editor_view.h"
#include "editor/sentence_editors.h"
#include "editor/source_terms.h"
#include "editor/word_definition.h"
#include "editor/work_panel_lookups.h"
#include "project/data_file.h"
#include "textcore/spacing.h"
#include "textcore/utf8.h"

namespace qelt {

namespace {

// Style 0 is the plain text under the terms.
constexpr int TERM_STYLE = 1;

}  // namespace

CSourceEditorTerms::CSourceEditorTerms(CSentenceEditorView& view, CWorkPanelLookups& lookups)
    : view_(view), lookups_(lookups), tooltip_(new CSelectionToolTip(&view)) {
    tooltip_->on_right_click = [this](int line) { define_term(line); };
}

// Styles are laid in layers, and later ones overwrite earlier ones: plain text, then terms, then
// tags. Tags come last because a term's range may run across a marker, which would otherwise take
// the term's colour.
void CSourceEditorTerms::mark_terms(const CProjectTermMatcher& terms) {
    auto& editor = view_.source_editor();
    const int length = editor.GetLength();
    editor.StartStyling(0);
    editor.SetStyling(length, 0);
    const std::vector<TAG_SPAN>& tags = view_.source_tags();
    for (const DISPLAY_RANGE& range : term_mark_ranges(terms, tags)) {
        // Both ends are held to the editor's length, so that a range reaching past the text styles
        // nothing beyond it.
        const int start = static_cast<int>(std::min<std::size_t>(range.start, length));
        const int end = static_cast<int>(std::min<std::size_t>(range.end, length));
        editor.StartStyling(start);
        editor.SetStyling(end - start, TERM_STYLE);
    }
    for (const TAG_SPAN& tag : tags) {
        editor.StartStyling(static_cast<int>(tag.position));
        editor.SetStyling(static_cast<int>(tag.length), tag_style(tag.code));
    }
    // The marks now belong to another parse, so a popup left from before goes away.
    tooltip_->hide();
}

void CSourceEditorTerms::on_dwell(wxStyledTextEvent& event) {
    if (event.GetEventType() == wxEVT_STC_DWELLEND) {
        tooltip_->hide_soon();
        return;
    }
    hover_at(wxPoint(event.GetX(), event.GetY()));
}

void CSourceEditorTerms::on_selection_update() {
    auto& editor = view_.source_editor();
    const std::string selection(
        trim_spaces(editor.get_untagged_text(editor.GetSelectionStart(), editor.GetSelectionEnd())));
    // The text is compared after trimming and without tags, so extending a selection of "word" by
    // a blank starts no new lookup. Clearing the selection counts as a change and brings back the
    // lookup by term.
    if (selection == selection_)
        return;
    selection_ = selection;
    hover_at(editor.ScreenToClient(wxGetMousePosition()));
}

void CSourceEditorTerms::hover_at(const wxPoint& mouse) {
    auto& editor = view_.source_editor();
    const CProjectTermMatcher* terms = lookups_.ready_terms();
    // These cases leave the popup as it is: no terms ready, the mouse outside the editor, the
    // popup switched off in the settings, or Ctrl held down.
    if (terms == nullptr || !editor.GetClientRect().Contains(mouse) || !program_setting("dict_popup", true) ||
        wxGetKeyState(WXK_CONTROL))
        return;
    int position = editor.PositionFromPointClose(mouse.x, mouse.y - 3);
    if (position < 0) {
        shown_span_.reset();
        tooltip_->hide_soon();
        return;
    }
    // The position found is the nearest gap between characters, which may lie right of the mouse.
    // With characters starting at x 10 and 20 and the mouse at 17, the gap at 20 is found and the
    // step back gives the character at 10. The second test refuses the step when the previous
    // position is not left of the mouse, as at the start of a line.
    if (position > 0 && mouse.x < editor.PointFromPosition(position).x) {
        const int before = editor.PositionBefore(position);
        if (editor.PointFromPosition(before).x < mouse.x)
            position = before;
    }
    // The popup hangs just inside the lower edge of the line: with a line height of 16 it starts
    // 14 pixels below the line's top.
    const int line_height = editor.TextHeight(editor.LineFromPosition(position));
    const wxPoint anchor =
        editor.ClientToScreen(wxPoint(mouse.x, editor.PointFromPosition(position).y + line_height * 7 / 8));
    if (!selection_.empty()) {
        hover_selection(position, anchor);
        return;
    }
    const CDataFile* file = view_.data_file();
    const int row = view_.current_record_index();
    if (file == nullptr || row < 0)
        return;
    const std::string& text = file->records[static_cast<std::size_t>(row)].source;
    const std::optional<HOVER_CONTENT> content =
        hover_content(*terms, text, unit_text_offset(view_.source_tags(), static_cast<std::size_t>(position)));
    if (!content) {
        shown_span_.reset();
        tooltip_->hide_soon();
        return;
    }
    // Moving within the same span leaves the visible popup where it stands.
    if (shown_span_ == content->span && tooltip_->IsShown())
        return;
    shown_span_ = content->span;
    if (content->items.empty())
        empty_popup();
    else
        show(content->title, content->items, content->entries, anchor);
}

void CSourceEditorTerms::hover_selection(int position, const wxPoint& anchor) {
    auto& editor = view_.source_editor();
    // The end is exclusive: a selection from 4 to 9 covers the positions 4 to 8.
    const bool inside = position >= editor.GetSelectionStart() && position < editor.GetSelectionEnd();
    if (inside && (selection_ != shown_selection_ || !tooltip_->IsShown())) {
        shown_selection_ = selection_;
        std::vector<const DICTIONARY_ENTRY*> entries;
        const std::vector<std::u16string> items = popup_translations(lookups_.lookup_word(selection_), &entries);
        if (!items.empty()) {
            show(utf8_view_to_wide(selection_), items, std::move(entries), anchor);
            return;
        }
    }
    if (!tooltip_->items().empty())
        empty_popup();
}

void CSourceEditorTerms::show(std::u16string_view title, const std::vector<std::u16string>& items,
                              std::vector<const DICTIONARY_ENTRY*> entries, const wxPoint& anchor) {
    // Kept in the same order as the items, because define_term uses one index for both lists.
    shown_entries_ = std::move(entries);
    tooltip_->clear_items();
    for (const std::u16string& item : items)
        tooltip_->add_item(item);
    tooltip_->set_title(title);
    tooltip_->layout();
    tooltip_->show_at(anchor);
}

void CSourceEditorTerms::empty_popup() {
    // The entries of the last popup stay in shown_entries_; define_term checks the line against
    // the popup's items before it reads them.
    tooltip_->clear_items();
    tooltip_->layout();
    tooltip_->hide();
}

void CSourceEditorTerms::define_term(int line) {
    const std::size_t item = static_cast<std::size_t>(line - 1);
    const bool entry_line = line > 0 && item < tooltip_->items().size();
    const DICTIONARY_ENTRY* entry = entry_line && item < shown_entries_.size() ? shown_entries_[item] : nullptr;
    const DICTIONARY_SNAPSHOT dictionary = lookups_.project_dictionary();
    // Without an index the dialog starts from the popup's title and, on an item line, that item's
    // text.
    const std::optional<std::size_t> index = project_entry_index(*dictionary, entry);
    WORD_INFO info;
    info.word = std::string(trim_spaces(wide_to_utf8_replacing(tooltip_->title())));
    if (entry_line) info.translation = wide_to_utf8_replacing(tooltip_->items()[item]);
    if (index) {
        // The entry's own word and part of speech, which the popup's title may not spell alike.
        const DYNAMIC_DICTIONARY_RECORD& known = dictionary->entries[*index];
        dictionary->source_text(info.word, known);
        info.translation = known.translation_value;
        info.part_of_speech = known.part_of_speech;
    }
    // The popup's title and items have been copied into info by now, so it can close before the
    // dialog opens.
    tooltip_->hide();
    const int result = show_word_info_dialog(info, "词语定义", index ? WORD_DIALOG_KNOWN_WORD : WORD_DIALOG_NEW_WORD);
    if (result == 0) return;
    // The edit captures its values by copy and so does not lean on the locals of this call.
    lookups_.change_dictionary([index, result, definition = WORD_DEFINITION{info.word, info.translation, info.part_of_speech}](
                                   CDynamicDictionaryDatabase& edited) {
        return apply_word_definition(edited, index, result, definition);
    });
}

}  // namespace qelt
