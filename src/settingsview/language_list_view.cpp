/*
 * Fills a one-column grid with the language ids of page_languages, shows their names through the
 * data interface, and turns a change of the current row into a call of on_language_selected with
 * the id found by language_at.
 */
#include "settingsview/language_list_view.h"

#include "text/language_support.h"

#include <iterator>

namespace qelt {

std::optional<std::u16string> CLanguageListView::CDataInterface::get_record_text(std::uint32_t column_id,
                                                                                const void* record, bool) {
    if (column_id != 1 || !record)
        return std::nullopt;
    const char16_t* name = get_language_name(*static_cast<const std::uint16_t*>(record));
    if (!name)
        return std::nullopt;
    return std::u16string(name);
}

CLanguageListView::CLanguageListView(wxWindow* parent) : grid::CGridViewCtrl(parent) {
    add_sections({grid::CHeaderSection(u"语言", 1, 200, grid::SECTION_FILL)});
    set_columns({grid::CGridColumn(1, grid::COLUMN_ACTIVE, std::make_unique<grid::CDataAcessInterfaceProxy>(&data_))});
    rows_.rows.assign(std::begin(page_languages), std::end(page_languages));
    model().set_data_source(&rows_);
    // The callback is tested when a row changes, so it may be set after construction; negative
    // rows are not reported.
    model().hooks.current_row_changed = [this](int row) {
        if (row >= 0 && on_language_selected)
            on_language_selected(language_at(row), row);
    };
    refresh_rows();
}

void CLanguageListView::select_row(int row) { model().set_current_row(row, false, true, true); }

std::uint16_t CLanguageListView::language_at(int row) const {
    // 0 is no listed language, so it can stand for a row outside the list; row 2 gives 4.
    if (row < 0 || static_cast<std::size_t>(row) >= rows_.rows.size())
        return 0;
    return rows_.rows[static_cast<std::size_t>(row)];
}

}  // namespace qelt
