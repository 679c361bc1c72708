#pragma once
// The units of the quality-check window that have problems of the checked kinds: number, source
// and translation. The current unit's problems show above it; a double-click sends the editor
// to the unit.

#include <functional>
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

    CDataInterface data_;
    grid::CPointerVectorDataSource<CQAProblemCollection> rows_;
    std::vector<CQAProblemCollection> results_;
    std::vector<QA_OPTION_BITS> problem_codes_;
    const CDataFile* file_ = nullptr;
};

}  // namespace qelt
