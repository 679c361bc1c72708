/*
 * Shows the memory sentences that hold a searched phrase as grid rows, filled while the search
 * still runs. The request object queues hits and posts a message; the window thread then takes the
 * queue, merges it into the owned hits and starts a one-shot timer, whose tick rebuilds the rows
 * and repaints. Rows are bare pointers to the owned hits, so rows are emptied before the hits go.
 * A new search replaces the request first and empties the list after.
 */
#include "editor/phrase_search_view.h"

#include "base/settings_store.h"
#include "editor/sentence_lookup.h"
#include "grid/font_cache.h"
#include "grid/section_limits.h"
#include "project/project_file.h"
#include "textcore/utf8.h"
#include "widgets/rich_text_inplace_editor.h"
#include "widgets/window_message_sink.h"

namespace qelt {

namespace {

enum PHRASE_COLUMN : std::uint32_t { COLUMN_MARKER = 1, COLUMN_SOURCE = 2, COLUMN_TARGET = 3, COLUMN_NOTE = 4 };

// Bursts of hits are shown at most this often.
constexpr int display_milliseconds = 100;

std::optional<std::u16string> non_empty(std::string_view text) {
    if (text.empty()) return std::nullopt;
    return utf8_view_to_wide(text);
}

}  // namespace

std::optional<std::u16string> CTranslationMemorySearchView::CDataInterface::get_record_text(std::uint32_t column_id,
                                                                                            const void* record, bool) {
    const auto* hit = static_cast<const CSentencePhraseRecord*>(record);
    if (hit == nullptr) return std::nullopt;
    if (column_id == COLUMN_TARGET) return non_empty(hit->target);
    if (column_id == COLUMN_NOTE) return non_empty(hit->note);
    return std::nullopt;
}

std::optional<grid::CELL_VALUE> CTranslationMemorySearchView::CDataInterface::get_record_value(std::uint32_t column_id,
                                                                                               const void* record) {
    const auto* hit = static_cast<const CSentencePhraseRecord*>(record);
    // Only the source cell has a value, as RTF; target and note go through get_record_text, and
    // the marker column gets nothing from either.
    if (hit == nullptr || column_id != COLUMN_SOURCE) return std::nullopt;
    build_phrase_source_cell(builder, *hit, rtf_);
    return grid::CELL_VALUE{grid::VALUE_NARROW_TEXT, rtf_};
}

CTranslationMemorySearchView::CTranslationMemorySearchView(wxWindow* parent, CProjectFile& project,
                                                           CPhraseSearchRequests::SEARCH search)
    : grid::CRichTextGridCtrl(parent), project_(project), sorted_(program_setting("sort_phrase_search", false)) {
    create_columns();
    model().set_data_source(&rows_);
    if (grid::CFontCache* fonts = grid::font_cache()) {
        set_font(fonts->default_font());
        // The source cells carry their font in their RTF: the source language's.
        widgets::set_rtf_font(data_.builder, fonts->get_font(project.source_language));
    }
    display_timer_.SetOwner(this);
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { show_hits(); });
    // The payload is not looked at: the request object drops the hits of older requests itself, so
    // whatever its queue holds belongs to the current phrase.
    sink_ = std::make_shared<widgets::CWindowMessageSink>(*this, [this](unsigned message, const std::any&) {
        if (message == WM_LOOKUP_RESULTS_READY) take_hits();
    });
    // Made last because it takes the sink by reference and starts a worker that may post to it.
    requests_ = std::make_unique<CPhraseSearchRequests>(project, *sink_, std::move(search));
}

CTranslationMemorySearchView::~CTranslationMemorySearchView() {
    // This joins the worker, which posts through a reference to the sink, so it comes before the
    // sink is detached. The timer and the editor are stopped while the rows still exist.
    requests_.reset();
    sink_->detach();
    display_timer_.Stop();
    editor_model().close_editor();
    rows_.rows.clear();
}

void CTranslationMemorySearchView::create_columns() {
    using grid::CHeaderSection;
    const int marker_width = menu_bar_height(*this);
    add_sections({CHeaderSection(u"", COLUMN_MARKER, marker_width, grid::SECTION_FIXED),
                  CHeaderSection(u"原文", COLUMN_SOURCE, 500, grid::SECTION_FILL), CHeaderSection(u"译文", COLUMN_TARGET, 500),
                  CHeaderSection(u"备注", COLUMN_NOTE, 100)});
    set_section_limits(*this, COLUMN_MARKER, marker_width, marker_width, marker_width);
    set_section_limits(*this, COLUMN_SOURCE, 500, 100, 10000);
    set_section_limits(*this, COLUMN_TARGET, 500, 100, 10000);
    set_section_limits(*this, COLUMN_NOTE, 100, 0, 10000);
    const auto proxy = [this] { return std::make_unique<grid::CDataAcessInterfaceProxy>(&data_); };
    // The translation can be opened to copy from; what is typed there is not kept.
    set_columns({grid::CGridColumn(COLUMN_MARKER, 0, proxy()),
                 grid::CGridColumn(COLUMN_SOURCE, grid::COLUMN_RICH_TEXT | grid::COLUMN_AUTO_HEIGHT | grid::COLUMN_ACTIVE,
                                   proxy()),
                 grid::CGridColumn(COLUMN_TARGET, grid::COLUMN_EDITING | grid::COLUMN_AUTO_HEIGHT, proxy()),
                 grid::CGridColumn(COLUMN_NOTE, grid::COLUMN_ACTIVE | grid::COLUMN_AUTO_HEIGHT, proxy())});
}

std::uint32_t CTranslationMemorySearchView::search(std::string_view phrase) {
    const std::uint32_t id = requests_->search(phrase);
    clear_rows();
    return id;
}

// Hits already merged stay: a waiting timer tick still shows them, and the next search empties the
// list.
void CTranslationMemorySearchView::cancel() { requests_->cancel(); }

void CTranslationMemorySearchView::on_group_phrases_ready(std::uint32_t id) { requests_->add_group_hits(id); }

const CSentencePhraseRecord* CTranslationMemorySearchView::hit_at(std::size_t row) const {
    return row < rows_.rows.size() ? rows_.rows[row] : nullptr;
}

void CTranslationMemorySearchView::take_hits() {
    std::vector<CSentencePhraseRecord> batch = requests_->take_hits();
    if (batch.empty()) return;
    merge_phrase_hits(hits_, std::move(batch), sorted_);
    // A running timer is left alone, because restarting it would let a steady stream of hits put
    // the display off. Batches taken at 0, 40 and 90 ms all appear with the tick at about 100 ms.
    if (!display_timer_.IsRunning()) display_timer_.StartOnce(display_milliseconds);
}

void CTranslationMemorySearchView::show_hits() {
    // All pointers are set again, since a sorted merge may have put new hits between old ones.
    rows_.rows.resize(hits_.size());
    for (std::size_t i = 0; i < hits_.size(); ++i) rows_.rows[i] = hits_[i].get();
    refresh_rows();
}

void CTranslationMemorySearchView::clear_rows() {
    display_timer_.Stop();
    editor_model().close_editor();
    // Noted before clearing: when the timer has not fired yet there are hits but no rows, and the
    // grid then needs no reset.
    const bool shown = !rows_.rows.empty();
    rows_.rows.clear();
    hits_.clear();
    if (!shown) return;
    model().set_top_row(0);
    model().set_current_row(-1, false, true, false);
    refresh_rows();
}

}  // namespace qelt
