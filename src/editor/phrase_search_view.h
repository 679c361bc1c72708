#pragma once
// The "片段搜索" tab: every memory sentence that holds the phrase the translator selected in the
// source, with the phrase in bold, its translation and its note; the group memory's hits join
// the local ones. Hits come in bursts from the search worker and are shown at most every 100 ms,
// sorted when the setting "sort_phrase_search" is on (read once, when the view is made).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <wx/timer.h>

#include "editor/phrase_search_requests.h"
#include "grid/rich_text_grid.h"

namespace qelt {

namespace widgets {
class CWindowMessageSink;
}

class CTranslationMemorySearchView : public grid::CRichTextGridCtrl {
public:
    // Without a search function the view searches the project's memories (tests hand in their own).
    CTranslationMemorySearchView(wxWindow* parent, CProjectFile& project, CPhraseSearchRequests::SEARCH search = {});
    // Stops the search and joins its worker before the rows go.
    ~CTranslationMemorySearchView() override;

    // Empties the list and searches the phrase; a blank phrase leaves the list empty. Returns the
    // request id, 0 when nothing was started.
    std::uint32_t search(std::string_view phrase);
    void cancel();
    // The group memory announced hits of request `id`; only the current request's are taken.
    void on_group_phrases_ready(std::uint32_t id);

    std::size_t row_count() const { return rows_.rows.size(); }
    const CSentencePhraseRecord* hit_at(std::size_t row) const;
    bool sorted() const { return sorted_; }
    CPhraseSearchRequests& requests() { return *requests_; }

private:
    class CDataInterface : public grid::CDataAcessInterface {
    public:
        std::optional<std::u16string> get_record_text(std::uint32_t column_id, const void* record,
                                                      bool for_display) override;
        std::optional<grid::CELL_VALUE> get_record_value(std::uint32_t column_id, const void* record) override;

        CRtfBuilder builder;

    private:
        std::string rtf_;
    };

    void create_columns();
    void take_hits();
    void show_hits();
    void clear_rows();

    CProjectFile& project_;
    const bool sorted_;
    CDataInterface data_;
    std::vector<std::unique_ptr<CSentencePhraseRecord>> hits_;
    grid::CPointerVectorDataSource<CSentencePhraseRecord> rows_;
    wxTimer display_timer_;
    std::shared_ptr<widgets::CWindowMessageSink> sink_;
    std::unique_ptr<CPhraseSearchRequests> requests_;
};

}  // namespace qelt
