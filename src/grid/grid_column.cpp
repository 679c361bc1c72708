/*
 * Connects grid columns to the records behind them and keeps the set of selected rows. A cell
 * request starts at the column, passes its id to the accessor, which fetches the row's record from
 * the source and hands it to a record-level method. An accessor can therefore override just the
 * record-level methods, or the row-level ones when it needs no record pointer. Absence travels
 * back along the same path as an empty optional. The selection is a sorted vector without
 * duplicates, which its searches and comparisons rely on.
 */
#include "grid/grid_column.h"

#include <algorithm>

namespace qelt::grid {

// The defaults describe an empty source. A null record makes the row-level accessor methods return
// an empty optional without calling their record-level counterparts.
void* CGridDataSource::get_record(std::size_t) const {
    return nullptr;
}

std::size_t CGridDataSource::get_count() const {
    return 0;
}

// Resolves the row to a record and leaves the reading to get_record_text, which on this path does
// not receive a null record.
std::optional<std::u16string> CDataAcessInterface::get_text(const CGridDataSource& source, std::size_t row,
                                                            std::uint32_t column_id, bool for_display) {
    const void* record = source.get_record(row);
    if (!record)
        return std::nullopt;
    return get_record_text(column_id, record, for_display);
}

std::optional<std::u16string> CDataAcessInterface::get_record_text(std::uint32_t, const void*, bool) {
    return std::nullopt;
}

std::optional<CELL_VALUE> CDataAcessInterface::get_value(const CGridDataSource& source, std::size_t row,
                                                         std::uint32_t column_id) {
    const void* record = source.get_record(row);
    if (!record)
        return std::nullopt;
    return get_record_value(column_id, record);
}

std::optional<CELL_VALUE> CDataAcessInterface::get_record_value(std::uint32_t, const void*) {
    return std::nullopt;
}

// When the row has no record, the changed flag is not touched, so the caller has to initialise it.
std::optional<std::u16string> CDataAcessInterface::set_text(const CGridDataSource& source, std::size_t row,
                                                            std::uint32_t column_id, std::u16string_view text,
                                                            bool& changed) {
    void* record = source.get_record(row);
    if (!record)
        return std::nullopt;
    return set_record_text(column_id, record, text, changed);
}

std::optional<std::u16string> CDataAcessInterface::set_record_text(std::uint32_t, void*, std::u16string_view, bool&) {
    return std::nullopt;
}

std::optional<std::u16string> CDataAcessInterface::set_value(const CGridDataSource& source, std::size_t row,
                                                             std::uint32_t column_id, const CELL_VALUE& value,
                                                             bool& changed) {
    void* record = source.get_record(row);
    if (!record)
        return std::nullopt;
    return set_record_value(column_id, record, value, changed);
}

std::optional<std::u16string> CDataAcessInterface::set_record_value(std::uint32_t, void*, const CELL_VALUE&, bool&) {
    return std::nullopt;
}

// Null means the accessor cannot be copied; a column copied from one that uses it ends up without
// data.
std::unique_ptr<CDataAcessInterface> CDataAcessInterface::clone() const {
    return nullptr;
}

// Row-level calls go to the target's row-level methods, not through the base class's record
// lookup, so a target that overrides them is respected. The proxy tests nothing, so the target
// must be set before the first call.
std::optional<std::u16string> CDataAcessInterfaceProxy::get_text(const CGridDataSource& source, std::size_t row,
                                                                 std::uint32_t column_id, bool for_display) {
    return target->get_text(source, row, column_id, for_display);
}

std::optional<std::u16string> CDataAcessInterfaceProxy::get_record_text(std::uint32_t column_id, const void* record,
                                                                        bool for_display) {
    return target->get_record_text(column_id, record, for_display);
}

std::optional<CELL_VALUE> CDataAcessInterfaceProxy::get_value(const CGridDataSource& source, std::size_t row,
                                                              std::uint32_t column_id) {
    return target->get_value(source, row, column_id);
}

std::optional<CELL_VALUE> CDataAcessInterfaceProxy::get_record_value(std::uint32_t column_id, const void* record) {
    return target->get_record_value(column_id, record);
}

std::optional<std::u16string> CDataAcessInterfaceProxy::set_text(const CGridDataSource& source, std::size_t row,
                                                                 std::uint32_t column_id, std::u16string_view text,
                                                                 bool& changed) {
    return target->set_text(source, row, column_id, text, changed);
}

std::optional<std::u16string> CDataAcessInterfaceProxy::set_record_text(std::uint32_t column_id, void* record,
                                                                        std::u16string_view text, bool& changed) {
    return target->set_record_text(column_id, record, text, changed);
}

std::optional<std::u16string> CDataAcessInterfaceProxy::set_value(const CGridDataSource& source, std::size_t row,
                                                                  std::uint32_t column_id, const CELL_VALUE& value,
                                                                  bool& changed) {
    return target->set_value(source, row, column_id, value, changed);
}

std::optional<std::u16string> CDataAcessInterfaceProxy::set_record_value(std::uint32_t column_id, void* record,
                                                                         const CELL_VALUE& value, bool& changed) {
    return target->set_record_value(column_id, record, value, changed);
}

// The copy refers to the same target, so copied columns read and write through one shared
// accessor.
std::unique_ptr<CDataAcessInterface> CDataAcessInterfaceProxy::clone() const {
    return std::make_unique<CDataAcessInterfaceProxy>(target);
}

CGridColumn::CGridColumn(std::uint32_t id_, std::uint32_t flags_, std::unique_ptr<CDataAcessInterface> data_,
                         std::vector<std::u16string> labels_)
    : id(id_), flags(flags_), data(std::move(data_)), labels(std::move(labels_)) {}

// The accessor is owned by a single column, so it is cloned, not shared. If the clone is null, the
// copy keeps its id, flags and labels, but its cell methods return empty optionals.
CGridColumn::CGridColumn(const CGridColumn& other)
    : id(other.id), flags(other.flags), data(other.data ? other.data->clone() : nullptr), labels(other.labels) {}

CGridColumn& CGridColumn::operator=(const CGridColumn& other) {
    // The temporary makes this line choose move assignment, which the class must provide; with
    // copy assignment alone the operator would call itself endlessly. Cloning is finished before
    // this column changes.
    if (this != &other)
        *this = CGridColumn(other);
    return *this;
}

// Reads the cell's integer as an unsigned number, with 0xFFFFFFFF standing for no value. Signed
// types are not sign-extended: an 8-bit -1 comes back as 255, while a 32-bit -1 cannot be told
// from no value.
std::uint32_t CGridColumn::get_value_index(const CGridDataSource& source, std::size_t row) const {
    constexpr std::uint32_t none = 0xFFFFFFFF;
    if (!data)
        return none;
    const std::optional<CELL_VALUE> value = data->get_value(source, row, id);
    if (!value)
        return none;
    std::size_t size = 0;
    switch (value->type) {
    case VALUE_U8:
    case VALUE_I8:
        size = 1;
        break;
    case VALUE_U16:
    case VALUE_I16:
        size = 2;
        break;
    case VALUE_U32:
    case VALUE_I32:
        size = 4;
        break;
    default:
        return none;
    }
    // Too few bytes count as no value, which also keeps the loop below inside the buffer; surplus
    // bytes are ignored.
    if (value->bytes.size() < size)
        return none;
    std::uint32_t number = 0;
    // The lowest byte comes first: 0x34, 0x12 in a 16-bit value give 0x34 + 0x1200 = 0x1234. The
    // cast to unsigned char keeps bytes from 0x80 up from spreading sign bits into the higher
    // positions.
    for (std::size_t i = 0; i < size; ++i)
        number |= static_cast<std::uint32_t>(static_cast<unsigned char>(value->bytes[i])) << (8 * i);
    return number;
}

std::optional<std::u16string> CGridColumn::get_cell_text(const CGridDataSource& source, std::size_t row,
                                                         bool for_display) const {
    if (!data)
        return std::nullopt;
    // A value-list column with labels shows the label at the stored number and does not ask the
    // accessor for text. With three labels, 2 gives the last one; 3 or the no-value marker fails
    // the bounds test and gives an empty optional.
    if (!labels.empty() && is_value_list()) {
        const std::uint32_t index = get_value_index(source, row);
        if (index >= labels.size())
            return std::nullopt;
        return labels[index];
    }
    return data->get_text(source, row, id, for_display);
}

// The text reaches the accessor as it is, even on a value-list column: labels are not translated
// back into numbers here. The accessor's changed flag is dropped, so a caller that needs it has to
// use the accessor directly.
std::optional<std::u16string> CGridColumn::set_cell_text(const CGridDataSource& source, std::size_t row,
                                                         std::u16string_view text) const {
    if (!data)
        return std::nullopt;
    bool changed = false;
    return data->set_text(source, row, id, text, changed);
}

std::optional<std::u16string> CGridColumn::set_cell_value(const CGridDataSource& source, std::size_t row,
                                                          const CELL_VALUE& value) const {
    if (!data)
        return std::nullopt;
    bool changed = false;
    return data->set_value(source, row, id, value, changed);
}

std::optional<std::u16string> CGridColumn::set_cell_int(const CGridDataSource& source, std::size_t row,
                                                        std::uint32_t value) const {
    // Writes the lowest byte first whatever the machine's byte order, matching get_value_index:
    // 258 becomes 2, 1, 0, 0. The buffer lasts until the call below returns.
    char bytes[4];
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return set_cell_value(source, row, {VALUE_U32, std::string_view(bytes, 4)});
}

bool CVectorSelectionManager::is_selected(std::size_t row) const {
    return std::binary_search(selected.begin(), selected.end(), row);
}

// The return value tells whether the selection changed. The lower bound is both the place to look
// and the place to insert, which keeps the order: adding 4 to {2, 5} finds the 5 and inserts
// before it, giving {2, 4, 5}.
bool CVectorSelectionManager::set_selected(std::size_t row, bool on) {
    const auto at = std::lower_bound(selected.begin(), selected.end(), row);
    const bool present = at != selected.end() && *at == row;
    if (on == present)
        return false;
    if (on)
        selected.insert(at, row);
    else
        selected.erase(at);
    return true;
}

// Returns false when the row is already the whole selection, so a caller can skip needless
// updates.
bool CVectorSelectionManager::select_only(std::size_t row) {
    if (is_exactly(row))
        return false;
    selected.assign(1, row);
    return true;
}

// Replaces the selection with all rows from one end to the other, both included, with the ends
// given in either order.
bool CVectorSelectionManager::select_range(std::size_t a, std::size_t b) {
    const std::size_t low = std::min(a, b);
    const std::size_t high = std::max(a, b);
    // Sorted rows without duplicates that match in count and at both ends must be the whole range,
    // so the middle needs no check: {3, 4, 5} equals the range 5 to 3 because 5 - 3 + 1 is 3. The
    // size test comes first because front() and back() must not be called on an empty vector.
    if (selected.size() == high - low + 1 && selected.front() == low && selected.back() == high)
        return false;
    selected.resize(high - low + 1);
    for (std::size_t i = 0; i < selected.size(); ++i)
        selected[i] = low + i;
    return true;
}

}  // namespace qelt::grid
