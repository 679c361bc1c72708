#include "wordtoolsview/word_match_view.h"

#include "grid/font_cache.h"
#include "grid/section_limits.h"
#include "project/project_file.h"
#include "textcore/utf8.h"
#include "wordtools/match_cells.h"
#include "wordtoolsview/rtf_fonts.h"

namespace qelt {

std::optional<std::u16string> CWordMatchView::CDataInterface::get_text(const grid::CGridDataSource& rows,
                                                                       std::size_t row, std::uint32_t column_id, bool) {
    if (column_id != MATCH_COLUMN_NUMBER || rows.get_record(row) == nullptr) return std::nullopt;
    return utf8_to_wide_replacing(std::to_string(row + 1));
}

std::optional<grid::CELL_VALUE> CWordMatchView::CDataInterface::get_record_value(std::uint32_t column_id,
                                                                                 const void* record) {
    const auto* match = static_cast<const CSourceMatchSegmentInfo*>(record);
    if (match == nullptr) return std::nullopt;
    if (column_id == MATCH_COLUMN_SOURCE) {
        build_word_match_cell(source_builder, utf8_to_wide_replacing(source_.get_source_text(match->row)),
                              match->offset, match->length, rtf_);
    } else if (column_id == MATCH_COLUMN_TARGET) {
        // The translation is shown whole, in the target language's face.
        build_plain_cell(target_builder, utf8_to_wide_replacing(source_.get_target_text(match->row)), rtf_);
    } else {
        return std::nullopt;
    }
    return grid::CELL_VALUE{grid::VALUE_NARROW_TEXT, rtf_};
}

CWordMatchView::CWordMatchView(wxWindow* parent, const CProjectFile& project, const CWordFreqDataSource& source)
    : grid::CRichTextGridCtrl(parent), data_(source) {
    using grid::CHeaderSection;
    add_sections({CHeaderSection(u"序号", MATCH_COLUMN_NUMBER, 50), CHeaderSection(u"原文", MATCH_COLUMN_SOURCE, 200, grid::SECTION_FILL),
                  CHeaderSection(u"译文", MATCH_COLUMN_TARGET, 150)});
    set_section_limits(*this, MATCH_COLUMN_NUMBER, 50, 30, 80);
    set_section_limits(*this, MATCH_COLUMN_SOURCE, 200, 0, 10000);
    set_section_limits(*this, MATCH_COLUMN_TARGET, 150, 0, 10000);
    const auto proxy = [this] { return std::make_unique<grid::CDataAcessInterfaceProxy>(&data_); };
    constexpr std::uint32_t rich = grid::COLUMN_ACTIVE | grid::COLUMN_RICH_TEXT | grid::COLUMN_AUTO_HEIGHT;
    set_columns({grid::CGridColumn(MATCH_COLUMN_NUMBER, grid::COLUMN_ACTIVE | grid::COLUMN_ALIGN_CENTER, proxy()),
                 grid::CGridColumn(MATCH_COLUMN_SOURCE, rich, proxy()),
                 grid::CGridColumn(MATCH_COLUMN_TARGET, rich, proxy())});
    model().set_data_source(&rows_);
    if (grid::CFontCache* fonts = grid::font_cache()) set_font(fonts->default_font());
    set_builder_font(data_.source_builder, project.source_language);
    set_builder_font(data_.target_builder, project.target_language);
}

void CWordMatchView::set_matches(const std::vector<CSourceMatchSegmentInfo>& matches) {
    rows_.rows = matches;
    model().reset_row_heights();
    model().set_top_row(0);
    model().set_current_row(rows_.rows.empty() ? -1 : 0, false, true, false);
    refresh_rows();
}

}  // namespace qelt
