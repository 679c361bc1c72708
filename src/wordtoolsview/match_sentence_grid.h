#pragma once
// The upper grid of the word tool windows: one row per sentence that holds the list's current
// word or phrase, the sentence beside its translation, each in its language's face with the
// match in bold. The views say how a row's cells are built from their own match records.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "grid/rich_text_grid.h"
#include "textcore/rtf_builder.h"
#include "wordtools/word_freq_source.h"

namespace qelt {

class CProjectFile;

enum MATCH_SENTENCE_COLUMN : std::uint32_t {
    MATCH_COLUMN_NUMBER = 1,
    MATCH_COLUMN_SOURCE = 2,
    MATCH_COLUMN_TARGET = 3,
};

class CMatchSentenceGrid : public grid::CRichTextGridCtrl {
public:
    ~CMatchSentenceGrid() override;

protected:
    // The view hands the grid its rows (`model().set_data_source`) once they are constructed.
    CMatchSentenceGrid(wxWindow* parent, const CProjectFile& project, const CWordFreqDataSource& source);

    // The RTF of the source or target cell of a match record, written into `out`.
    virtual void build_sentence_cell(std::uint32_t column, const void* match, std::string& out) = 0;
    // After the rows were replaced: shown from the top, the first one current.
    void show_matches();

    const CWordFreqDataSource& source_;
    // Builders in the face of the source and of the target language.
    CRtfBuilder source_builder_;
    CRtfBuilder target_builder_;

private:
    class CDataInterface;
    std::unique_ptr<CDataInterface> data_;
};

}  // namespace qelt
