#pragma once
// The segmentation-rules page of the software settings: the languages on the left, the rules of
// the chosen one on the right, edited through a context menu and a small rule dialog. The page
// edits a copy of one language's rules and hands it back to the rule store when another language
// is chosen and when the sheet closes; the store applies it to segmentation at once.

#include "settingsview/settings_sheet.h"
#include "text/segment_rules.h"

#include "grid/grid_view_ctrl.h"

#include <wx/dialog.h>

#include <string>
#include <vector>

class wxCheckBox;
class wxTextCtrl;

namespace qelt {

class CLanguageListView;

// The rule dialog: match and following patterns and the split box; OK checks the patterns.
class CSegmentRuleDialog final : public wxDialog {
public:
    CSegmentRuleDialog(wxWindow* parent, const SEGMENT_RULE& rule, std::u16string caption);

    const SEGMENT_RULE& rule() const { return rule_; }
    wxTextCtrl* match_field() const { return match_; }
    wxTextCtrl* following_field() const { return following_; }
    wxCheckBox* split_box() const { return split_; }

private:
    void on_ok(wxCommandEvent& event);

    SEGMENT_RULE rule_;
    std::u16string caption_;
    wxTextCtrl* match_;
    wxTextCtrl* following_;
    wxCheckBox* split_;
};

// The rules of one language; patterns that do not compile are drawn in red.
class CSegmentRuleList final : public grid::CGridViewCtrl {
public:
    explicit CSegmentRuleList(wxWindow* parent);

    std::vector<SEGMENT_RULE>& rules() { return rows_.rows; }
    // After the rules changed: the current row kept within the list, heights and scroll bars redone.
    void refresh();
    int selected_rule();

protected:
    void paint_cell(wxDC& dc, std::size_t row, int position, std::uint32_t id, const wxRect& rect) override;

private:
    class CDataInterface final : public grid::CDataAcessInterface {
    public:
        std::optional<std::u16string> get_record_text(std::uint32_t column_id, const void* record,
                                                      bool for_display) override;
    };

    CDataInterface data_;
    grid::CVectorDataSource<SEGMENT_RULE> rows_;
};

// The commands of the rule list's context menu.
enum RULE_COMMAND : int {
    RULE_ADD = 1001,
    RULE_MOVE_UP = 1002,
    RULE_MOVE_DOWN = 1003,
    RULE_IMPORT = 1004,
    RULE_EXPORT = 1005,
    RULE_DELETE = 1006,
    RULE_CLEAR = 1007,
};

class CSegmentRulesPage final : public CSettingsPage {
public:
    explicit CSegmentRulesPage(wxWindow* parent);

    // Whether a command of the context menu is offered for the selected rule.
    bool is_command_enabled(RULE_COMMAND command) const;
    void run_command(RULE_COMMAND command);
    // The rule dialog "修改规则" for a row.
    void edit_rule(int row);
    void on_language_selected(std::uint16_t language);

    std::uint16_t language() const { return language_; }
    bool changed() const { return changed_; }
    CLanguageListView* languages() const { return languages_; }
    CSegmentRuleList* rule_list() const { return rules_; }
    // Why "segment.rule" could not be written when the page closed; empty when it was.
    std::string save_error;

protected:
    void build() override;
    void commit() override;

private:
    void hand_back();
    void show_context_menu(wxContextMenuEvent& event);
    void add_rule();
    void move_rule(int from, int to);
    void import_rules();
    void export_rules();
    void delete_rule();
    void clear_rules();
    void mark_changed();

    CLanguageListView* languages_ = nullptr;
    CSegmentRuleList* rules_ = nullptr;
    std::uint16_t language_ = 0;
    bool changed_ = false;
};

}  // namespace qelt
