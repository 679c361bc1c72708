#include "searchview/qa_panel.h"

#include <wx/dataview.h>
#include <wx/wupdlock.h>

#include <algorithm>
#include <cstdint>
#include <optional>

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

// The problem list's rows by place: the n-th group shown is the n-th row at the top, and its k-th
// line the k-th row below it. An item names a place, not a line, so that the next unit's problems
// change the rows in place: the view then draws again only the rows whose text changed and those
// that came or went, where a rebuild drew the whole list at every change of the current unit.
class CProblemListModel final : public wxDataViewModel {
public:
    // Changes the rows into those of the lines, one step at a time, each step told to the view
    // as it is made: a changed text, a line or a group added at the end or removed from it.
    void update(const std::vector<QA_PROBLEM_ITEM>& lines, wxDataViewCtrl& view) {
        std::vector<SLOT> slots = slots_of(lines);
        for (std::size_t slot = 0; slot < slots.size(); ++slot) {
            if (slot == slots_.size()) {
                slots_.push_back({slots[slot].group, {}});
                ItemAdded(wxDataViewItem(), item_of(slot));
            } else if (slots_[slot].group != slots[slot].group) {
                slots_[slot].group = slots[slot].group;
                ItemChanged(item_of(slot));
            }
            update_lines(slot, std::move(slots[slot].lines));
            if (!view.IsExpanded(item_of(slot))) view.Expand(item_of(slot));
        }
        while (slots_.size() > slots.size()) {
            slots_.pop_back();
            ItemDeleted(wxDataViewItem(), item_of(slots_.size()));
        }
        lines_ = lines;
    }
    // Drops every row and shows the lines afresh.
    void rebuild(const std::vector<QA_PROBLEM_ITEM>& lines, wxDataViewCtrl& view) {
        lines_ = lines;
        slots_ = slots_of(lines);
        Cleared();
        for (std::size_t slot = 0; slot < slots_.size(); ++slot) view.Expand(item_of(slot));
    }
    const std::vector<QA_PROBLEM_ITEM>& lines() const { return lines_; }
    static wxDataViewItem first_row() { return item_of(0); }

    // A group's row is measured with its empty second column as well: left out, the row's height
    // followed the row measured before it, so a group kept in place could end a pixel taller or
    // shorter than in a list made afresh.
    bool HasContainerColumns(const wxDataViewItem&) const override { return true; }
    unsigned GetColumnCount() const override { return 2; }
    wxString GetColumnType(unsigned) const override { return "string"; }
    void GetValue(wxVariant& value, const wxDataViewItem& item, unsigned column) const override {
        const PLACE place = place_of(item);
        if (!place.valid) return void(value = wxString());
        const SLOT& slot = slots_[place.slot];
        if (!place.line) return void(value = column == 0 ? group_header(slot.group) : wxString());
        const QA_PROBLEM_ITEM& line = slot.lines[*place.line];
        value = grid::to_wx(column == 0 ? line.reason : line.suggestion);
    }
    bool SetValue(const wxVariant&, const wxDataViewItem&, unsigned) override { return false; }
    bool GetAttr(const wxDataViewItem& item, unsigned, wxDataViewItemAttr& attr) const override {
        const PLACE place = place_of(item);
        if (!place.valid || place.line) return false;
        attr.SetBold(true);
        return true;
    }
    wxDataViewItem GetParent(const wxDataViewItem& item) const override {
        const PLACE place = place_of(item);
        if (!place.valid || !place.line) return wxDataViewItem();
        return item_of(place.slot);
    }
    bool IsContainer(const wxDataViewItem& item) const override {
        const PLACE place = place_of(item);
        return !item.IsOk() || (place.valid && !place.line);
    }
    unsigned GetChildren(const wxDataViewItem& item, wxDataViewItemArray& children) const override {
        if (!item.IsOk()) {
            for (std::size_t slot = 0; slot < slots_.size(); ++slot) children.Add(item_of(slot));
        } else if (const PLACE place = place_of(item); place.valid && !place.line) {
            for (std::size_t line = 0; line < slots_[place.slot].lines.size(); ++line)
                children.Add(item_of(place.slot, line));
        }
        return static_cast<unsigned>(children.size());
    }

private:
    struct SLOT {
        int group;
        std::vector<QA_PROBLEM_ITEM> lines;
    };
    struct PLACE {
        bool valid = false;
        std::size_t slot = 0;
        std::optional<std::size_t> line;  // none: the group's row
    };
    // Fewer places than this hold groups, so that an item keeps both numbers.
    static constexpr std::uintptr_t SLOT_STRIDE = 16;
    static_assert(QA_PROBLEM_GROUPS.size() < SLOT_STRIDE);

    static std::vector<SLOT> slots_of(const std::vector<QA_PROBLEM_ITEM>& lines) {
        std::vector<SLOT> slots;
        for (const QA_PROBLEM_ITEM& line : lines) {
            if (slots.empty() || slots.back().group != line.group) slots.push_back({line.group, {}});
            slots.back().lines.push_back(line);
        }
        return slots;
    }
    void update_lines(std::size_t slot, std::vector<QA_PROBLEM_ITEM> lines) {
        std::vector<QA_PROBLEM_ITEM>& shown = slots_[slot].lines;
        for (std::size_t line = 0; line < std::min(shown.size(), lines.size()); ++line) {
            if (shown[line] == lines[line]) continue;
            shown[line] = std::move(lines[line]);
            ItemChanged(item_of(slot, line));
        }
        for (std::size_t line = shown.size(); line < lines.size(); ++line) {
            shown.push_back(std::move(lines[line]));
            ItemAdded(item_of(slot), item_of(slot, line));
        }
        while (shown.size() > lines.size()) {
            shown.pop_back();
            ItemDeleted(item_of(slot), item_of(slot, shown.size()));
        }
    }
    // Never the invisible root (a null item): a group's row is its place + 1, a line's adds its
    // number + 1 in strides.
    static wxDataViewItem item_of(std::size_t slot) { return wxDataViewItem(reinterpret_cast<void*>(slot + 1)); }
    static wxDataViewItem item_of(std::size_t slot, std::size_t line) {
        return wxDataViewItem(reinterpret_cast<void*>((line + 1) * SLOT_STRIDE + slot + 1));
    }
    PLACE place_of(const wxDataViewItem& item) const {
        const auto number = reinterpret_cast<std::uintptr_t>(item.GetID());
        if (number == 0) return {};
        const std::size_t slot = number % SLOT_STRIDE - 1;
        const std::size_t line = number / SLOT_STRIDE;
        if (slot >= slots_.size()) return {};
        if (line == 0) return {true, slot, std::nullopt};
        if (line > slots_[slot].lines.size()) return {};
        return {true, slot, line - 1};
    }
    static wxString group_header(int id) {
        for (const QA_PROBLEM_GROUP& group : QA_PROBLEM_GROUPS) {
            if (group.id == id) return grid::utf8_to_wx(group.header);
        }
        return wxString();
    }

    std::vector<QA_PROBLEM_ITEM> lines_;
    std::vector<SLOT> slots_;
};

CQAPanel::CQAPanel(wxWindow* parent, const CProjectFile& project)
    : CKeptSashSplitter(parent) {
    // Each row is measured from its own texts: with one height for all rows, the toolkit gives a
    // row changed or added in place the first row's height, where it measures the rows of a list
    // made afresh one by one.
    problems_ = new wxDataViewCtrl(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                   wxDV_SINGLE | wxDV_ROW_LINES | wxDV_VARIABLE_LINE_HEIGHT | wxBORDER_THEME);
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
    const std::vector<QA_PROBLEM_ITEM> lines =
        collection ? group_qa_problems(*collection, options) : std::vector<QA_PROBLEM_ITEM>{};
    // A list the user scrolled, or a line of it picked, shows the new lines as a fresh list does:
    // from the top, nothing picked.
    const wxDataViewItem top = problems_->GetTopItem();
    const bool moved = problems_->HasSelection() || problems_->GetCurrentItem().IsOk() ||
                       (top.IsOk() && top != CProblemListModel::first_row());
    if (!moved) {
        model_->update(lines, *problems_);
    } else {
        const wxWindowUpdateLocker frozen(problems_);
        model_->rebuild(lines, *problems_);
    }
    // Rows that came or went make the list ask for a redraw of itself whole at its next idle time,
    // a frame after the toolkit's own redraw of the whole list for the same rows: asked now, it
    // joins that frame instead of drawing the whole list a second time. A list not on the screen
    // draws nothing either way.
    if (problems_->IsShownOnScreen()) problems_->OnInternalIdle();
}

void CQAPanel::fit_problem_columns() {
    widgets::fit_list_columns(*problems_, fitted_width_, problems_->GetClientRect(), PROBLEM_COLUMNS, true);
}

const std::vector<QA_PROBLEM_ITEM>& CQAPanel::shown_problems() const { return model_->lines(); }

}  // namespace qelt
