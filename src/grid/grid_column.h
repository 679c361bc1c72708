#pragma once
// What connects a view's records to its grid: the rows a data source offers, the cell access a
// view implements for its records, the column bindings that read and write cells, and the
// selection managers.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qelt::grid {

enum GRID_COLUMN_FLAGS : std::uint32_t {
    COLUMN_ALIGN_RIGHT = 0x1,
    COLUMN_ALIGN_CENTER = 0x2,       // when COLUMN_ALIGN_RIGHT is clear
    COLUMN_ACTIVE = 0x100,           // a click on its cells makes the cell current
    COLUMN_EDITABLE = 0x200,         // with COLUMN_ACTIVE: cells get an in-place editor
    COLUMN_AUTO_HEIGHT = 0x10000,    // wrapped text that sets the row's height
    COLUMN_RICH_TEXT = 0x40000,      // styled runs (RTF) measured and drawn by the rich-text renderer
    COLUMN_STYLED_TEXT = 0x80000,    // text measured and drawn by the styled-text renderer
    COLUMN_OWN_EDITING = 0x20000000,
    COLUMN_VALUE_LIST = 0x10000000,  // the value is an index into the column's labels
};
constexpr std::uint32_t COLUMN_EDITING = COLUMN_ACTIVE | COLUMN_EDITABLE;
// Columns the generic editor neither loads nor commits as plain text.
constexpr std::uint32_t COLUMN_NOT_PLAIN_TEXT = COLUMN_RICH_TEXT | COLUMN_STYLED_TEXT | COLUMN_OWN_EDITING;

// Type codes of typed cell values.
enum CELL_VALUE_TYPE : int {
    VALUE_U8 = 1,
    VALUE_I8 = 2,
    VALUE_U16 = 3,
    VALUE_I16 = 4,
    VALUE_U32 = 5,
    VALUE_I32 = 6,
    VALUE_NARROW_TEXT = 11,  // UTF-8, or RTF in rich-text columns
    VALUE_WIDE_TEXT = 12,    // UTF-16
};

struct CELL_VALUE {
    int type = 0;
    std::string_view bytes;
};

// The rows of a grid.
class CGridDataSource {
public:
    virtual ~CGridDataSource() = default;
    // The row's record; null when the row is out of range.
    virtual void* get_record(std::size_t row) const;
    virtual std::size_t get_count() const;
};

template <typename T>
class CVectorDataSource : public CGridDataSource {
public:
    void* get_record(std::size_t row) const override {
        return row < rows.size() ? const_cast<T*>(&rows[row]) : nullptr;
    }
    std::size_t get_count() const override { return rows.size(); }
    std::vector<T> rows;
};

template <typename T>
class CPointerVectorDataSource : public CGridDataSource {
public:
    void* get_record(std::size_t row) const override { return row < rows.size() ? rows[row] : nullptr; }
    std::size_t get_count() const override { return rows.size(); }
    std::vector<T*> rows;
};

// Rows are positions in a record vector that the view or its document owns; filtering and
// sorting rearrange the index. Records may be a const container, whose records the view then only
// reads.
template <typename T, typename Records = std::vector<T>>
class CRecordIndexTableDataSource : public CGridDataSource {
public:
    void* get_record(std::size_t row) const override {
        if (!records || row >= index.size() || index[row] >= records->size())
            return nullptr;
        const T& record = (*records)[index[row]];
        return const_cast<T*>(&record);
    }
    std::size_t get_count() const override { return index.size(); }
    // The index becomes 0..n-1 over the current records.
    void reset_index() {
        index.resize(records ? records->size() : 0);
        for (std::size_t i = 0; i < index.size(); ++i)
            index[i] = i;
    }
    std::vector<std::size_t> index;
    Records* records = nullptr;
};

// Cell access for one view's records. Text getters answer nullopt for a cell without text;
// setters answer nullopt when the value is accepted and a refusal text otherwise (an empty one
// refuses without a message). changed is set when the stored value really changed.
class CDataAcessInterface {
public:
    virtual ~CDataAcessInterface() = default;
    // for_display: painted or measured (true) or loaded into an editor (false).
    virtual std::optional<std::u16string> get_text(const CGridDataSource& source, std::size_t row,
                                                   std::uint32_t column_id, bool for_display);
    virtual std::optional<std::u16string> get_record_text(std::uint32_t column_id, const void* record,
                                                          bool for_display);
    virtual std::optional<CELL_VALUE> get_value(const CGridDataSource& source, std::size_t row,
                                                std::uint32_t column_id);
    virtual std::optional<CELL_VALUE> get_record_value(std::uint32_t column_id, const void* record);
    virtual std::optional<std::u16string> set_text(const CGridDataSource& source, std::size_t row,
                                                   std::uint32_t column_id, std::u16string_view text, bool& changed);
    virtual std::optional<std::u16string> set_record_text(std::uint32_t column_id, void* record,
                                                          std::u16string_view text, bool& changed);
    virtual std::optional<std::u16string> set_value(const CGridDataSource& source, std::size_t row,
                                                    std::uint32_t column_id, const CELL_VALUE& value, bool& changed);
    virtual std::optional<std::u16string> set_record_value(std::uint32_t column_id, void* record,
                                                           const CELL_VALUE& value, bool& changed);
    virtual std::unique_ptr<CDataAcessInterface> clone() const;
};

// Forwards every operation to the view's own data interface, which lives as long as the view,
// so that a column binding can own (clone and delete) its access object.
class CDataAcessInterfaceProxy : public CDataAcessInterface {
public:
    explicit CDataAcessInterfaceProxy(CDataAcessInterface* target_) : target(target_) {}

    std::optional<std::u16string> get_text(const CGridDataSource& source, std::size_t row, std::uint32_t column_id,
                                           bool for_display) override;
    std::optional<std::u16string> get_record_text(std::uint32_t column_id, const void* record,
                                                  bool for_display) override;
    std::optional<CELL_VALUE> get_value(const CGridDataSource& source, std::size_t row,
                                        std::uint32_t column_id) override;
    std::optional<CELL_VALUE> get_record_value(std::uint32_t column_id, const void* record) override;
    std::optional<std::u16string> set_text(const CGridDataSource& source, std::size_t row, std::uint32_t column_id,
                                           std::u16string_view text, bool& changed) override;
    std::optional<std::u16string> set_record_text(std::uint32_t column_id, void* record, std::u16string_view text,
                                                  bool& changed) override;
    std::optional<std::u16string> set_value(const CGridDataSource& source, std::size_t row, std::uint32_t column_id,
                                            const CELL_VALUE& value, bool& changed) override;
    std::optional<std::u16string> set_record_value(std::uint32_t column_id, void* record, const CELL_VALUE& value,
                                                   bool& changed) override;
    std::unique_ptr<CDataAcessInterface> clone() const override;

    CDataAcessInterface* target;
};

// One column binding: the id it shares with its header section, its flags, its cell access
// (owned; none: the column has no cells) and the labels of a value-list column.
class CGridColumn {
public:
    CGridColumn(std::uint32_t id_, std::uint32_t flags_, std::unique_ptr<CDataAcessInterface> data_,
                std::vector<std::u16string> labels_ = {});
    CGridColumn(const CGridColumn& other);
    CGridColumn& operator=(const CGridColumn& other);
    CGridColumn(CGridColumn&&) = default;
    CGridColumn& operator=(CGridColumn&&) = default;

    bool has(std::uint32_t flag) const { return (flags & flag) != 0; }
    bool has_all(std::uint32_t mask) const { return (flags & mask) == mask; }
    bool is_value_list() const { return has(COLUMN_VALUE_LIST); }

    // The cell's value as an unsigned number; 0xFFFFFFFF without one or for a non-numeric type.
    std::uint32_t get_value_index(const CGridDataSource& source, std::size_t row) const;
    // The text a cell shows: the label of a value-list column, else the access object's text.
    std::optional<std::u16string> get_cell_text(const CGridDataSource& source, std::size_t row,
                                                bool for_display) const;
    std::optional<std::u16string> set_cell_text(const CGridDataSource& source, std::size_t row,
                                                std::u16string_view text) const;
    std::optional<std::u16string> set_cell_value(const CGridDataSource& source, std::size_t row,
                                                 const CELL_VALUE& value) const;
    std::optional<std::u16string> set_cell_int(const CGridDataSource& source, std::size_t row,
                                               std::uint32_t value) const;

    std::uint32_t id = 0;
    std::uint32_t flags = 0;
    std::unique_ptr<CDataAcessInterface> data;
    std::vector<std::u16string> labels;
};

// The selection of a multi-selection grid: the selected rows, sorted, without duplicates.
// (Single-selection grids select their current row and keep nothing here.)
class CVectorSelectionManager {
public:
    bool is_selected(std::size_t row) const;
    // Adds or removes the row; true when the selection changed.
    bool set_selected(std::size_t row, bool on);
    // Makes the selection exactly that row; false when it already was.
    bool select_only(std::size_t row);
    // Makes the selection exactly the rows between a and b; false when it already was.
    bool select_range(std::size_t a, std::size_t b);
    bool is_exactly(std::size_t row) const { return selected.size() == 1 && selected[0] == row; }
    void clear() { selected.clear(); }

    std::vector<std::size_t> selected;
};

}  // namespace qelt::grid
