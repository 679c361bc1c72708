#include "searchview/qa_sentence_list.h"

#include "base/worker_pool.h"
#include "grid/font_cache.h"
#include "grid/section_limits.h"
#include "project/data_file.h"
#include "textcore/utf8.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace qelt {

namespace {

std::u16string decimal(std::size_t value) {
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

// The results of a large file take the window thread tens of milliseconds to free (80 ms for
// 80,000 units with problems), at every run after the first: a worker frees them.
void release_results(std::vector<CQAProblemCollection>& results) {
    if (results.empty()) return;
    release_on_worker(std::make_shared<std::vector<CQAProblemCollection>>(std::move(results)));
    results.clear();
}

}  // namespace

std::optional<std::u16string> CQASentenceList::CDataInterface::get_record_text(std::uint32_t column_id,
                                                                               const void* record, bool) {
    const auto* collection = static_cast<const CQAProblemCollection*>(record);
    const CDataFile* file = list_.file_;
    if (collection == nullptr || file == nullptr || collection->record_index >= file->records.size())
        return std::nullopt;
    const CTranslationRecord& unit = file->records[collection->record_index];
    switch (column_id) {
    case QA_COLUMN_NUMBER: return decimal(collection->record_index + 1);
    case QA_COLUMN_SOURCE: return utf8_to_wide_replacing(unit.source);
    case QA_COLUMN_TARGET:
        // A unit whose translation is its source shows the source.
        return utf8_to_wide_replacing((unit.flags & RECORD_TARGET_IS_SOURCE) != 0 ? unit.source.view() : unit.target.view());
    default: return std::nullopt;
    }
}

CQASentenceList::CQASentenceList(wxWindow* parent, const CProjectFile&) : grid::CGridViewCtrl(parent), data_(*this) {
    using grid::CHeaderSection;
    add_sections({CHeaderSection(u"序号", QA_COLUMN_NUMBER, 50), CHeaderSection(u"原文", QA_COLUMN_SOURCE, 200),
                  CHeaderSection(u"译文", QA_COLUMN_TARGET, 200, grid::SECTION_FILL)});
    set_section_limits(*this, QA_COLUMN_NUMBER, 50, 50, 100);
    const auto proxy = [this] { return std::make_unique<grid::CDataAcessInterfaceProxy>(&data_); };
    set_columns({grid::CGridColumn(QA_COLUMN_NUMBER, grid::COLUMN_ACTIVE | grid::COLUMN_ALIGN_RIGHT, proxy()),
                 grid::CGridColumn(QA_COLUMN_SOURCE, grid::COLUMN_ACTIVE, proxy()),
                 grid::CGridColumn(QA_COLUMN_TARGET, grid::COLUMN_ACTIVE, proxy())});
    if (grid::CFontCache* cache = grid::font_cache()) set_font(cache->default_font());
    model().set_data_source(&rows_);
    model().hooks.current_row_changed = [this](int row) {
        if (on_select_collection) on_select_collection(collection_at(row));
    };
    activate_row = [this](int row) {
        const CQAProblemCollection* collection = collection_at(row);
        if (collection != nullptr && on_activate) on_activate(collection->record_index);
    };
}

void CQASentenceList::set_results(const CDataFile& file, std::vector<CQAProblemCollection> results,
                                  QA_OPTION_BITS options) {
    rows_.rows.clear();
    file_ = &file;
    release_results(results_);
    results_ = std::move(results);
    problem_codes_ = qa_problem_codes(results_);
    set_filter(options);
}

const CQAProblemCollection* CQASentenceList::collection_at(int row) const {
    if (row < 0 || static_cast<std::size_t>(row) >= rows_.rows.size()) return nullptr;
    return rows_.rows[static_cast<std::size_t>(row)];
}

void CQASentenceList::set_filter(QA_OPTION_BITS options) {
    stop_readying();
    filter_qa_results(results_, problem_codes_, options, rows_.rows);
    const std::size_t listed = rows_.rows.size();
    if (model().top_row() >= listed) model().set_top_row(listed == 0 ? 0 : listed - 1);
    // The first row's problems show even when it was current already.
    model().set_current_row(listed == 0 ? -1 : 0, false, true, false);
    if (on_select_collection) on_select_collection(collection_at(model().current_row()));
    refresh_rows();
}

void CQASentenceList::clear_results() {
    file_ = nullptr;
    release_results(results_);
    problem_codes_.clear();
    set_filter(0);
}

std::pair<std::size_t, std::size_t> CQASentenceList::page_of(const std::vector<CQAProblemCollection*>& rows) {
    const std::size_t top = std::min(model().top_row(), rows.empty() ? 0 : rows.size() - 1);
    const int height = body().GetClientSize().y;
    std::size_t end = top;
    for (int y = 0; end < rows.size() && y < height; ++end) y += model().get_row_height(end);
    return {top, end};
}

void CQASentenceList::ready_pages(const std::vector<QA_OPTION_BITS>& words) {
    stop_readying();
    if (words.empty()) return;
    ready_words_.assign(words.rbegin(), words.rend());
    Bind(wxEVT_IDLE, &CQASentenceList::ready_step, this);
}

bool CQASentenceList::take_ready_page() {
    if (readied_.empty()) {
        // The page on show is made already; the window has its size by the first step.
        const auto [top, end] = page_of(rows_.rows);
        readied_.insert(rows_.rows.begin() + static_cast<std::ptrdiff_t>(top),
                        rows_.rows.begin() + static_cast<std::ptrdiff_t>(end));
    }
    filter_qa_results(results_, problem_codes_, ready_words_.back(), ready_rows_);
    // A list shorter than the top row shows its last row alone after the click.
    if (model().top_row() >= ready_rows_.size()) return false;
    const auto [top, end] = page_of(ready_rows_);
    bool unready = false;
    for (std::size_t row = top; row < end; ++row) {
        if (readied_.insert(ready_rows_[row]).second) unready = true;
    }
    return unready;
}

void CQASentenceList::ready_step(wxIdleEvent& event) {
    event.Skip();
    if (!body().IsShownOnScreen()) return;
    // A band holds a part of a page's glyphs new to the process: a few milliseconds of the
    // toolkit's work, where the first click on a box drew a whole page of them in more than a frame.
    constexpr int BAND_HEIGHT = 160;
    if (ready_band_ == 0 && !take_ready_page()) {
        ready_words_.pop_back();
    } else {
        const wxSize size = body().GetClientSize();
        const int top = ready_band_++ * BAND_HEIGHT;
        // The word's rows stand in for the listed ones while the band is painted, unseen.
        std::swap(rows_.rows, ready_rows_);
        paint_rows_unseen(wxRect(0, top, size.x, std::min(BAND_HEIGHT, size.y - top)));
        std::swap(rows_.rows, ready_rows_);
        if (top + BAND_HEIGHT >= size.y) {
            ready_band_ = 0;
            ready_words_.pop_back();
        }
    }
    if (ready_words_.empty()) return stop_readying();
    event.RequestMore();
}

void CQASentenceList::stop_readying() {
    ready_words_.clear();
    ready_rows_.clear();
    ready_band_ = 0;
    readied_.clear();
    Unbind(wxEVT_IDLE, &CQASentenceList::ready_step, this);
}

void CQASentenceList::on_record_inserted(std::size_t index) {
    if (shift_after_inserted_record(results_, index)) invalidate_body();
}

void CQASentenceList::on_record_removed(std::size_t index) {
    if (shift_after_removed_record(results_, index)) invalidate_body();
}

}  // namespace qelt
