#pragma once
// The "记忆库" tab: the memory matches of the current unit, best first, with similarity, source,
// target and note; a double-click on the focused row hands the match to the sentence editor.
// It never searches by itself: the lookups fill its rows and ask it to repaint.

#include <cstdint>
#include <functional>
#include <vector>

#include "grid/grid_view_ctrl.h"
#include "project/memory_lookup.h"

namespace qelt {

class CTranslationMemoryView : public grid::CGridViewCtrl {
public:
    explicit CTranslationMemoryView(wxWindow* parent);

    // The rows to show; the records belong to the lookups' match list and stay valid until the
    // next call. Nothing is repainted until `refresh`.
    void set_rows(const std::vector<const CReferenceSentenceRecord*>& rows);
    // Empties the rows, scrolls to the top and leaves no row current.
    void clear_rows();
    // Measures the rows again and repaints the whole body.
    void refresh();
    // Hands row 0 to the activation callback with replace = true; nothing without rows.
    void apply_first_match();
    std::size_t row_count() const { return rows_.rows.size(); }

    // (match, replace): replace is false when Ctrl was held during the double-click.
    std::function<void(const CReferenceSentenceRecord* match, bool replace)> activation_callback;

protected:
    void handle_double_click(wxMouseEvent& event) override;

private:
    class CDataInterface : public grid::CDataAcessInterface {
    public:
        std::optional<std::u16string> get_record_text(std::uint32_t column_id, const void* record,
                                                      bool for_display) override;
    };

    bool draw_marker(wxDC& dc, int row, std::uint32_t id, const wxRect& rect);
    const CReferenceSentenceRecord* record_at(int row) const;
    void activate(int row, bool replace);

    CDataInterface data_;
    grid::CPointerVectorDataSource<CReferenceSentenceRecord> rows_;
};

}  // namespace qelt
