#include "searchview/qa_panel.h"

#include <wx/dataview.h>
#include <wx/wupdlock.h>

#include <cstdint>

#include "grid/wx_text.h"
#include "searchview/qa_sentence_list.h"
#include "widgets/list_columns.h"

namespace qelt {

namespace {

constexpr widgets::LIST_COLUMN PROBLEM_COLUMNS[] = {
    {"原因", 1, 500, 100, 1000, 0},
    {"建议", 2, 500, 100, 1000, widgets::LIST_COLUMN_FILL},
};

}  // namespace

// The problem list's rows: a header row per group that has lines, its lines below it. Items are
// row numbers + 1, so that no item is the invisible root.
class CProblemListModel final : public wxDataViewModel {
public:
    void show(std::vector<QA_PROBLEM_ITEM> lines) {
        lines_ = std::move(lines);
        rows_.clear();
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            if (i == 0 || lines_[i].group != lines_[i - 1].group) rows_.push_back({true, i, 0});
            rows_.push_back({false, i, group_row(rows_.size())});
        }
        Cleared();
    }
    const std::vector<QA_PROBLEM_ITEM>& lines() const { return lines_; }
    std::vector<wxDataViewItem> group_items() const {
        std::vector<wxDataViewItem> items;
        for (std::size_t row = 0; row < rows_.size(); ++row) {
            if (rows_[row].group) items.push_back(item_of(row));
        }
        return items;
    }

    unsigned GetColumnCount() const override { return 2; }
    wxString GetColumnType(unsigned) const override { return "string"; }
    void GetValue(wxVariant& value, const wxDataViewItem& item, unsigned column) const override {
        const ROW* row = row_of(item);
        if (row == nullptr) return void(value = wxString());
        const QA_PROBLEM_ITEM& line = lines_[row->line];
        if (row->group) return void(value = column == 0 ? group_header(line.group) : wxString());
        value = grid::to_wx(column == 0 ? line.reason : line.suggestion);
    }
    bool SetValue(const wxVariant&, const wxDataViewItem&, unsigned) override { return false; }
    bool GetAttr(const wxDataViewItem& item, unsigned, wxDataViewItemAttr& attr) const override {
        const ROW* row = row_of(item);
        if (row == nullptr || !row->group) return false;
        attr.SetBold(true);
        return true;
    }
    wxDataViewItem GetParent(const wxDataViewItem& item) const override {
        const ROW* row = row_of(item);
        if (row == nullptr || row->group) return wxDataViewItem();
        return item_of(row->parent);
    }
    bool IsContainer(const wxDataViewItem& item) const override {
        const ROW* row = row_of(item);
        return row == nullptr || row->group;
    }
    unsigned GetChildren(const wxDataViewItem& item, wxDataViewItemArray& children) const override {
        const ROW* parent = row_of(item);
        for (std::size_t row = 0; row < rows_.size(); ++row) {
            const bool child =
                parent == nullptr ? rows_[row].group : !rows_[row].group && &rows_[rows_[row].parent] == parent;
            if (child) children.Add(item_of(row));
        }
        return static_cast<unsigned>(children.size());
    }

private:
    struct ROW {
        bool group;
        std::size_t line;    // the line shown, or a group's first line
        std::size_t parent;  // a line's group row
    };

    std::size_t group_row(std::size_t next_row) const {
        for (std::size_t row = next_row; row-- > 0;) {
            if (rows_[row].group) return row;
        }
        return 0;
    }
    static wxDataViewItem item_of(std::size_t row) { return wxDataViewItem(reinterpret_cast<void*>(row + 1)); }
    const ROW* row_of(const wxDataViewItem& item) const {
        const auto number = reinterpret_cast<std::uintptr_t>(item.GetID());
        if (number == 0 || number > rows_.size()) return nullptr;
        return &rows_[number - 1];
    }
    static wxString group_header(int id) {
        for (const QA_PROBLEM_GROUP& group : QA_PROBLEM_GROUPS) {
            if (group.id == id) return grid::utf8_to_wx(group.header);
        }
        return wxString();
    }

    std::vector<QA_PROBLEM_ITEM> lines_;
    std::vector<ROW> rows_;
};

CQAPanel::CQAPanel(wxWindow* parent, const CProjectFile& project)
    : CKeptSashSplitter(parent) {
    problems_ = new wxDataViewCtrl(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                   wxDV_SINGLE | wxDV_ROW_LINES | wxBORDER_THEME);
    model_ = new CProblemListModel;
    problems_->AssociateModel(model_);
    model_->DecRef();
    for (const widgets::LIST_COLUMN& column : PROBLEM_COLUMNS) {
        problems_->AppendTextColumn(grid::utf8_to_wx(column.text), static_cast<unsigned>(column.id - 1),
                                    wxDATAVIEW_CELL_INERT, column.default_width, wxALIGN_LEFT, wxDATAVIEW_COL_RESIZABLE);
    }
    sentences_ = new CQASentenceList(this, project);
    SetSashGravity(0.5);
    SetMinimumPaneSize(FromDIP(40));
    SplitHorizontally(problems_, sentences_);
    problems_->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        fit_problem_columns();
        event.Skip();
    });
}

void CQAPanel::show_problems(const CQAProblemCollection* collection, QA_OPTION_BITS options) {
    const wxWindowUpdateLocker frozen(problems_);
    model_->show(collection ? group_qa_problems(*collection, options) : std::vector<QA_PROBLEM_ITEM>{});
    for (const wxDataViewItem& group : model_->group_items()) problems_->Expand(group);
}

void CQAPanel::fit_problem_columns() {
    widgets::fit_list_columns(*problems_, fitted_width_, problems_->GetClientRect(), PROBLEM_COLUMNS, true);
}

const std::vector<QA_PROBLEM_ITEM>& CQAPanel::shown_problems() const { return model_->lines(); }

}  // namespace qelt
