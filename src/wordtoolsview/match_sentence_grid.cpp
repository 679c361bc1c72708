#include "wordtoolsview/match_sentence_grid.h"

#include "grid/font_cache.h"
#include "grid/section_limits.h"
#include "project/project_file.h"
#include "textcore/utf8.h"
#include "wordtoolsview/rtf_fonts.h"

namespace qelt {

// Row numbers as text; the sentences as RTF values that the view builds.
class CMatchSentenceGrid::CDataInterface final : public grid::CDataAcessInterface {
public:
    explicit CDataInterface(CMatchSentenceGrid& view) : view_(view) {}

    std::optional<std::u16string> get_text(const grid::CGridDataSource& rows, std::size_t row, std::uint32_t column_id,
                                           bool) override {
        if (column_id != MATCH_COLUMN_NUMBER || rows.get_record(row) == nullptr) return std::nullopt;
        return utf8_to_wide_replacing(std::to_string(row + 1));
    }

    std::optional<grid::CELL_VALUE> get_record_value(std::uint32_t column_id, const void* record) override {
        if (record == nullptr || (column_id != MATCH_COLUMN_SOURCE && column_id != MATCH_COLUMN_TARGET))
            return std::nullopt;
        view_.build_sentence_cell(column_id, record, rtf_);
        return grid::CELL_VALUE{grid::VALUE_NARROW_TEXT, rtf_};
    }

private:
    CMatchSentenceGrid& view_;
    // The cell built last; the value points into it until the next one is built.
    std::string rtf_;
};

CMatchSentenceGrid::CMatchSentenceGrid(wxWindow* parent, const CProjectFile& project,
                                       const CWordFreqDataSource& source)
    : grid::CRichTextGridCtrl(parent), source_(source), data_(std::make_unique<CDataInterface>(*this)) {
    using grid::CHeaderSection;
    add_sections({CHeaderSection(u"序号", MATCH_COLUMN_NUMBER, 50),
                  CHeaderSection(u"原文", MATCH_COLUMN_SOURCE, 200, grid::SECTION_FILL),
                  CHeaderSection(u"译文", MATCH_COLUMN_TARGET, 150)});
    set_section_limits(*this, MATCH_COLUMN_NUMBER, 50, 30, 80);
    set_section_limits(*this, MATCH_COLUMN_SOURCE, 200, 0, 10000);
    set_section_limits(*this, MATCH_COLUMN_TARGET, 150, 0, 10000);
    const auto proxy = [this] { return std::make_unique<grid::CDataAcessInterfaceProxy>(data_.get()); };
    constexpr std::uint32_t rich = grid::COLUMN_ACTIVE | grid::COLUMN_RICH_TEXT | grid::COLUMN_AUTO_HEIGHT;
    set_columns({grid::CGridColumn(MATCH_COLUMN_NUMBER, grid::COLUMN_ACTIVE | grid::COLUMN_ALIGN_CENTER, proxy()),
                 grid::CGridColumn(MATCH_COLUMN_SOURCE, rich, proxy()),
                 grid::CGridColumn(MATCH_COLUMN_TARGET, rich, proxy())});
    if (grid::CFontCache* fonts = grid::font_cache()) set_font(fonts->default_font());
    set_builder_font(source_builder_, project.source_language);
    set_builder_font(target_builder_, project.target_language);
}

CMatchSentenceGrid::~CMatchSentenceGrid() = default;

// Back at the top before the heights go: the scroll bars are worked out from the top page, and the
// page the old rows were scrolled to and the last page would have been measured for them too.
void CMatchSentenceGrid::show_matches() {
    model().set_top_row(0);
    model().reset_row_heights();
    model().set_current_row(model().row_count() == 0 ? -1 : 0, false, true, false);
}

}  // namespace qelt
