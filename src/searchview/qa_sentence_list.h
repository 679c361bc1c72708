#pragma once
// The units of the quality-check window that have problems of the checked kinds: number, source
// and translation. The current unit's problems show above it; a double-click sends the editor
// to the unit.

#include <functional>
#include <unordered_set>
#include <utility>
#include <vector>

#include "grid/grid_view_ctrl.h"
#include "search/qa_results.h"

namespace qelt {

class CDataFile;
class CProjectFile;

inline constexpr std::uint32_t QA_COLUMN_NUMBER = 1;
inline constexpr std::uint32_t QA_COLUMN_SOURCE = 2;
inline constexpr std::uint32_t QA_COLUMN_TARGET = 3;

class CQASentenceList : public grid::CGridViewCtrl {
public:
    CQASentenceList(wxWindow* parent, const CProjectFile& project);

    // The results of a run over the file, listed by the option word.
    void set_results(const CDataFile& file, std::vector<CQAProblemCollection> results, QA_OPTION_BITS options);
    // Lists the units with a problem the word lists; the first becomes current and its problems show.
    void set_filter(QA_OPTION_BITS options);
    // Drops the results and the file they are of: the list stays empty until the next run.
    void clear_results();
    // Readies while idle, a band of rows a step, the page each option word would list from the
    // top row, so that the first click on a box finds its texts shaped and their glyphs made; a
    // new filter (the click) or new results stop it.
    void ready_pages(const std::vector<QA_OPTION_BITS>& words);
    bool readying() const { return !ready_words_.empty(); }
    // The next run starts: its progress window's loop would run the steps, for pages it replaces.
    void stop_readying();
    // The unit numbers follow an insertion or removal in the file.
    void on_record_inserted(std::size_t index);
    void on_record_removed(std::size_t index);

    std::size_t row_count() const { return rows_.rows.size(); }
    const CQAProblemCollection* collection_at(int row) const;
    const std::vector<CQAProblemCollection>& results() const { return results_; }
    const CDataFile* file() const { return file_; }

    // The current row's collection (null: no row).
    std::function<void(const CQAProblemCollection* collection)> on_select_collection;
    // A double-click on a unit: its record index.
    std::function<void(std::size_t record_index)> on_activate;

private:
    class CDataInterface final : public grid::CDataAcessInterface {
    public:
        explicit CDataInterface(const CQASentenceList& list) : list_(list) {}
        std::optional<std::u16string> get_record_text(std::uint32_t column_id, const void* record,
                                                      bool for_display) override;

    private:
        const CQASentenceList& list_;
    };

    // The next word's page listed and its rows that no readied page held noted; false when every
    // row of it was readied already.
    bool take_ready_page();
    // The rows [first, end) that a page of the body would show of the rows, from the top row.
    std::pair<std::size_t, std::size_t> page_of(const std::vector<CQAProblemCollection*>& rows);
    void ready_step(wxIdleEvent& event);

    CDataInterface data_;
    grid::CPointerVectorDataSource<CQAProblemCollection> rows_;
    std::vector<CQAProblemCollection> results_;
    std::vector<QA_OPTION_BITS> problem_codes_;
    const CDataFile* file_ = nullptr;
    std::vector<QA_OPTION_BITS> ready_words_;  // the next one last
    std::vector<CQAProblemCollection*> ready_rows_;
    int ready_band_ = 0;  // of ready_rows_' page; 0: the next word's page is listed first
    std::unordered_set<const CQAProblemCollection*> readied_;
};

}  // namespace qelt
