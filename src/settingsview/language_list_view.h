#pragma once
// The one-column list of the eight interface languages on the segmentation-rules and dictionaries
// pages; moving its current row (click or keys) selects a language.

#include "grid/grid_view_ctrl.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace qelt {

// The languages in the order the pages list them.
inline constexpr std::uint16_t page_languages[] = {1, 2, 4, 3, 6, 7, 5, 8};

class CLanguageListView final : public grid::CGridViewCtrl {
public:
    explicit CLanguageListView(wxWindow* parent);

    // Called with the language id and the row whenever another row becomes current.
    std::function<void(std::uint16_t language, int row)> on_language_selected;

    void select_row(int row);
    std::uint16_t language_at(int row) const;

private:
    class CDataInterface final : public grid::CDataAcessInterface {
    public:
        std::optional<std::u16string> get_record_text(std::uint32_t column_id, const void* record,
                                                      bool for_display) override;
    };

    CDataInterface data_;
    grid::CVectorDataSource<std::uint16_t> rows_;
};

}  // namespace qelt
