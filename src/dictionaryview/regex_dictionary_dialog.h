#pragma once
// The dialog "正则表达式词典": the language directions that have rules on the left, an editable
// grid of the shown direction's rules on the right (broken patterns in red, an empty row at the
// end for a new rule, Ctrl+Delete removes a rule), and buttons to add a direction, import and
// export the shown rules as text, and clear them. Changes take effect in the process's table at
// once and are written to the user's "regex.dic" when the dialog closes.

#include "dictionaryview/regex_rule_editor.h"
#include "grid/grid_editor_ctrl.h"

#include <wx/dialog.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>

namespace qelt {

inline constexpr int ID_ADD_DIRECTION = 1001;
inline constexpr int ID_IMPORT_RULES = 1002;
inline constexpr int ID_EXPORT_RULES = 1003;
inline constexpr int ID_CLEAR_RULES = 1004;

// Asks for a source and a target language under the caption; none when cancelled.
using LANGUAGE_PAIR_QUERY =
    std::function<std::optional<std::pair<std::uint16_t, std::uint16_t>>(std::string_view caption)>;

// The directions with rules, one per row; moving the current row shows another direction.
class CLanguageDirectionView final : public grid::CGridViewCtrl {
public:
    explicit CLanguageDirectionView(wxWindow* parent);

    void set_directions(const std::vector<std::uint32_t>& keys);
    // Makes the key's row current; false when no row holds it.
    bool select_direction(std::uint32_t key);
    std::function<void(std::uint32_t key)> on_direction_selected;

private:
    class CDataInterface final : public grid::CDataAcessInterface {
    public:
        std::optional<std::u16string> get_record_text(std::uint32_t column_id, const void* record,
                                                      bool for_display) override;
    };

    CDataInterface data_;
    grid::CVectorDataSource<std::uint32_t> rows_;
};

// The rules of the shown direction and the new-rule row.
class CRegexDictionaryView final : public grid::CGridEditorCtrl {
public:
    CRegexDictionaryView(wxWindow* parent, CRegexRuleEditor& editor);

    // After the shown list changed as a whole: the first row current, scrolled to the top.
    void show_rules();
    // Commits an open editor and closes it.
    void end_rule_edit();

protected:
    void handle_key(wxKeyEvent& event) override;
    void paint_cell(wxDC& dc, std::size_t row, int position, std::uint32_t id, const wxRect& rect) override;

private:
    class CRows final : public grid::CGridDataSource {
    public:
        explicit CRows(const CRegexRuleEditor& editor) : editor_(editor) {}
        void* get_record(std::size_t row) const override;
        std::size_t get_count() const override { return editor_.row_count(); }

    private:
        const CRegexRuleEditor& editor_;
    };
    class CDataInterface final : public grid::CDataAcessInterface {
    public:
        explicit CDataInterface(CRegexDictionaryView& view) : view_(view) {}
        std::optional<std::u16string> get_text(const grid::CGridDataSource& source, std::size_t row,
                                               std::uint32_t column_id, bool for_display) override;
        std::optional<std::u16string> set_text(const grid::CGridDataSource& source, std::size_t row,
                                               std::uint32_t column_id, std::u16string_view text,
                                               bool& changed) override;

    private:
        CRegexDictionaryView& view_;
    };

    void delete_current_rule();

    CRegexRuleEditor& editor_;
    CRows rows_;
    CDataInterface data_;
};

class CRegexDictionaryDialog final : public wxDialog {
public:
    // Edits the table; closing writes it to `file` when anything changed.
    CRegexDictionaryDialog(wxWindow* parent, CRegexRuleTable& table, LANGUAGE_PAIR_QUERY ask_pair,
                           std::filesystem::path file);

    CRegexRuleEditor& editor() { return editor_; }
    CLanguageDirectionView& directions() { return *directions_; }
    CRegexDictionaryView& rules() { return *rules_; }

private:
    void on_direction_selected(std::uint32_t key);
    void on_add_direction();
    void on_import();
    void on_export();
    void on_clear();
    void on_char_hook(wxKeyEvent& event);
    // Every way out: writes the table when it changed, tells a failure, ends the dialog.
    void close_dialog();

    CRegexRuleEditor editor_;
    LANGUAGE_PAIR_QUERY ask_pair_;
    std::filesystem::path file_;
    CLanguageDirectionView* directions_ = nullptr;
    CRegexDictionaryView* rules_ = nullptr;
};

// Runs the editor over the process's table and the user's "regex.dic". One editor per process: a
// call while one is open brings it to the front and returns.
void show_regex_dictionary_dialog(const LANGUAGE_PAIR_QUERY& ask_pair);

}  // namespace qelt
