#pragma once
// The upper grid of the word-frequency window: one row per occurrence of the current word of the
// word list, its sentence with the occurrence in bold beside the sentence's translation.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "grid/grid_column.h"
#include "grid/rich_text_grid.h"
#include "textcore/rtf_builder.h"
#include "wordtools/word_freq_source.h"

namespace qelt {

class CProjectFile;

enum WORD_MATCH_COLUMN : std::uint32_t { MATCH_COLUMN_NUMBER = 1, MATCH_COLUMN_SOURCE = 2, MATCH_COLUMN_TARGET = 3 };

class CWordMatchView final : public grid::CRichTextGridCtrl {
public:
    CWordMatchView(wxWindow* parent, const CProjectFile& project, const CWordFreqDataSource& source);

    // Shows the occurrences from the top, the first one current.
    void set_matches(const std::vector<CSourceMatchSegmentInfo>& matches);
    const std::vector<CSourceMatchSegmentInfo>& matches() const { return rows_.rows; }

private:
    class CDataInterface final : public grid::CDataAcessInterface {
    public:
        explicit CDataInterface(const CWordFreqDataSource& source) : source_(source) {}
        std::optional<std::u16string> get_text(const grid::CGridDataSource& rows, std::size_t row,
                                               std::uint32_t column_id, bool for_display) override;
        std::optional<grid::CELL_VALUE> get_record_value(std::uint32_t column_id, const void* record) override;

        CRtfBuilder source_builder;
        CRtfBuilder target_builder;

    private:
        const CWordFreqDataSource& source_;
        std::string rtf_;
    };

    CDataInterface data_;
    grid::CVectorDataSource<CSourceMatchSegmentInfo> rows_;
};

}  // namespace qelt
