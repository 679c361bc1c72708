#pragma once
// The memory search ("记忆库搜索"): every stored pair of the project's memories whose source holds
// the source expression and whose target holds the target expression, listed once each with the
// matched words in bold. A viewer: it changes no memory.

#include "grid/rich_text_grid.h"
#include "search/memory_search.h"
#include "textcore/rtf_builder.h"

#include <wx/dialog.h>

#include <memory>
#include <string>
#include <vector>

class wxCheckBox;
class wxTextCtrl;

namespace qelt {

class CProjectFile;

enum TM_SEARCH_ID : int {
    ID_TM_SEARCH_SOURCE = 10001,
    ID_TM_SEARCH_TARGET = 10002,
    ID_TM_SEARCH_SOURCE_LABEL = 10003,
    ID_TM_SEARCH_TARGET_LABEL = 10004,
    ID_TM_SEARCH_LIST = 10005,
    ID_TM_SEARCH_PHRASE = 10006,
    ID_TM_SEARCH_BUTTON = 10007,
};

// The hits in four columns: "序号", "原文" and "译文" in their languages' fonts with the matched
// stretches in bold, and "备注", which takes the remaining width.
class CTMSearchSentenceList final : public grid::CRichTextGridCtrl {
public:
    CTMSearchSentenceList(wxWindow* parent, const CProjectFile& project);

    // Shows the hits (null: no rows), from the top with the first row current.
    void show_hits(const std::vector<TM_SEARCH_MATCH_INFO>* hits);
    std::size_t row_count() const { return rows_.rows.size(); }

private:
    // The cells of one hit; the RTF of a source or target cell stays valid until the next one is asked.
    class CDataInterface final : public grid::CDataAcessInterface {
    public:
        std::optional<std::u16string> get_text(const grid::CGridDataSource& source, std::size_t row,
                                               std::uint32_t column_id, bool for_display) override;
        std::optional<grid::CELL_VALUE> get_record_value(std::uint32_t column_id, const void* record) override;

        CRtfBuilder source_builder;
        CRtfBuilder target_builder;

    private:
        std::string rtf_;
    };

    CDataInterface data_;
    grid::CPointerVectorDataSource<TM_SEARCH_MATCH_INFO> rows_;
};

class CTMSearchDlg final : public wxDialog {
public:
    CTMSearchDlg(wxWindow* parent, CProjectFile& project);

    // The hits of the last search; empty before the first.
    const std::vector<TM_SEARCH_MATCH_INFO>& hits() const;
    CTMSearchSentenceList& list() const { return *list_; }

private:
    void on_search(wxCommandEvent& event);
    void on_key(wxKeyEvent& event);

    CProjectFile& project_;
    wxTextCtrl* source_;
    wxTextCtrl* target_;
    wxCheckBox* phrase_;
    CTMSearchSentenceList* list_;
    // The search whose hits the list shows; a new search replaces it once it has ended.
    std::unique_ptr<CTMSearch> shown_;
};

// Runs the dialog over the parent for the project.
void show_memory_search(wxWindow* parent, CProjectFile& project);

}  // namespace qelt
