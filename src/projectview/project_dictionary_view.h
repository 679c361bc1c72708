#pragma once
// The "项目词典" page of the project window: every entry of the project dictionary as a row with
// its number, source, part of speech, translation and note, terms in bold. Cells are edited in
// place, a click on a title sorts the rows (terms first), and the row menu adds a word, marks
// entries as terms or plain words, deletes them or clears the dictionary, asking first where
// entries go. The tree's menu of the dictionary item is handled here too.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <wx/font.h>

#include "project/published_dictionary.h"
#include "projectview/page_grid.h"
#include "textcore/regex_text.h"

namespace qelt {

class CProjectFile;

inline constexpr const char* PROJECT_DICTIONARY_CAPTION = "项目词典";

class CProjectDictionaryView : public CPageGridCtrl {
public:
    enum MENU_ID : int {
        ID_ADD_WORD = 1001,
        ID_MARK_TERMS = 1002,
        ID_MARK_WORDS = 1003,
        ID_DELETE_WORDS = 1004,
        ID_CLEAR_DICTIONARY = 2001,
    };

    CProjectDictionaryView(wxWindow* parent, CProjectFile& project);

    // One row per entry of the dictionary as now published, in its order, after an import, a clear
    // or a replace: from the top, or keeping the top row without a current row (as `refresh`).
    void reset_rows(bool from_top = true);
    // Shows the dictionary as now published in the same rows, after an edit that kept every
    // entry in its place.
    void show_published();
    // The project window's find from the current row; empty when found (the row opens for
    // editing) or when the open edit was refused, else the text for the user.
    std::string search_content(std::uint32_t flags, std::u16string_view pattern,
                               const std::optional<TEXT_REGEX>& expression);
    bool sort_by(std::uint32_t column);
    void show_row_menu(wxPoint point) override;
    void add_word();
    void mark_selected(bool term);
    void delete_selected_words();
    void clear_dictionary();

    std::size_t entry_of_row(std::size_t row) const { return rows_.index.at(row); }
    std::size_t row_count() const { return rows_.index.size(); }
    // The page's line of the status bar: the current row of the rows, or the rows alone.
    std::string status_text();

    // Fills a new entry in the word dialog, its source in the given dictionary's words; false when
    // it was cancelled. None: no word is added.
    std::function<bool(CDynamicDictionaryDatabase& words, DYNAMIC_DICTIONARY_RECORD& entry)> edit_new_word;
    // The dictionary changed under the lookups (an entry edited, added, marked, deleted).
    std::function<void()> dictionary_changed;

protected:
    std::string cell_text(std::size_t row, std::uint32_t column) override;
    std::string store_cell(std::size_t row, std::uint32_t column, std::string_view text, bool& changed) override;

private:
    void create_columns();
    void take_fonts();
    bool paint_entry_cell(wxDC& dc, int row, std::uint32_t id, const wxRect& rect);
    const wxFont& font_of(std::uint32_t column, bool bold) const;
    void changed();
    // Publishes the dictionary as the change leaves it and shows it; the change reads the rows'
    // index, which stays over the entries shown. Rows over an older dictionary than the published
    // one are shown anew instead, and nothing changes. True when the dictionary changed.
    bool edit(const std::function<bool(CDynamicDictionaryDatabase& dictionary)>& change);

    CProjectFile& project_;
    // The snapshot the rows index; the grid only reads it (edits go through `edit`).
    DICTIONARY_SNAPSHOT dictionary_;
    CIndexedRows<DYNAMIC_DICTIONARY_RECORD, const CSharedRecords<DYNAMIC_DICTIONARY_RECORD>> rows_;
    wxFont interface_bold_font_;
    wxFont source_bold_font_;
    wxFont target_bold_font_;
};

}  // namespace qelt
