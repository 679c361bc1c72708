/*
 * Turns the XML events of a "sheetData" element into flat lists of row and cell records, without
 * building a tree. Calls run begin_streamed, then start_element, text and end_element as the
 * parser meets them, then end_streamed, which sorts the rows and drops repeated ones. A stack of
 * levels tells each handler where it is, and a row names its cells by first index and count. One
 * cell that cannot be accepted sets `error_`, after which events just keep the stack balanced.
 * Records point into the parsed bytes, which must outlive them.
 */
#include "office/excel/xlsx_sheet_data.h"

#include "base/inflate_budget.h"
#include "office/xml_text.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <new>

namespace qelt {

namespace {

constexpr char kIncorrectCell[] = "Incorrect cell node.";
constexpr std::int32_t kMaxI32 = std::numeric_limits<std::int32_t>::max();
// Records are added in blocks of at least this many, each block drawn from the budget at once.
constexpr std::size_t kFirstRecordBlock = 256;

// Tests before multiplying, so the signed value cannot overflow, and leaves it unchanged on
// failure. In base 10, 214748364 accepts the digit 7, giving 2147483647, but refuses 8 because
// (2147483647 - 8) / 10 is 214748363.
bool add_digit(std::int32_t& value, std::int32_t base, std::int32_t digit) {
    if (value > (kMaxI32 - digit) / base)
        return false;
    value = value * base + digit;
    return true;
}

XLSX_CELL_TYPE cell_type(std::string_view type) {
    if (type == "inlineStr")
        return XLSX_CELL_TYPE::inline_string;
    // Longer names such as "str", and an empty one, count as text; a single letter not listed
    // below, such as "e", becomes `other`.
    if (type.size() != 1)
        return XLSX_CELL_TYPE::text;
    switch (type.front()) {
    case 'n': return XLSX_CELL_TYPE::number;
    case 's': return XLSX_CELL_TYPE::shared_string;
    case 'b': return XLSX_CELL_TYPE::boolean;
    case 'd': return XLSX_CELL_TYPE::date;
    default: return XLSX_CELL_TYPE::other;
    }
}

std::optional<double> custom_row_height(const XML_NODE& row) {
    const XML_ATTRIBUTE* custom = first_xml_attribute(row, "customHeight");
    const XML_ATTRIBUTE* height = first_xml_attribute(row, "ht");
    // The flag must be exactly "1"; with "true" the row has no custom height. An "ht" that is not
    // a number gives none too.
    if (custom == nullptr || custom->value != "1" || height == nullptr)
        return std::nullopt;
    return parse_double(height->value);
}

// Appends in blocks that double, each drawn from the budget before it is taken; a block the
// budget refuses ends the parse as a tree past the budget would.
template <typename Record>
void append_within_budget(std::vector<Record>& records, const Record& record, CInflateBudget* budget) {
    if (records.size() == records.capacity()) {
        // Capacity goes from 0 to 256, then 512, then 1024. Only the growth is charged, so the
        // step to 512 draws 256 records from the budget. A null budget sets no limit.
        const std::size_t grown = std::max(kFirstRecordBlock, records.capacity() * 2);
        if (budget != nullptr && !budget->take((grown - records.capacity()) * sizeof(Record)))
            throw std::bad_alloc();
        records.reserve(grown);
    }
    records.push_back(record);
}

// Numbers are compared as text, so "10" comes before "2". find_row searches by the same order, and
// the two must change together.
bool by_number(const XLSX_ROW& a, const XLSX_ROW& b) { return a.number < b.number; }

// The first "r", "s" and "t" of a cell, found in one pass: a sheet has hundreds of thousands.
struct CELL_ATTRIBUTES {
    const XML_ATTRIBUTE* reference = nullptr;
    const XML_ATTRIBUTE* style = nullptr;
    const XML_ATTRIBUTE* type = nullptr;
};

CELL_ATTRIBUTES cell_attributes(const XML_NODE& cell) {
    CELL_ATTRIBUTES found;
    for (const XML_ATTRIBUTE& attribute : cell.attributes) {
        if (attribute.name.size() != 1)
            continue;
        const XML_ATTRIBUTE** slot = attribute.name[0] == 'r'   ? &found.reference
                                     : attribute.name[0] == 's' ? &found.style
                                     : attribute.name[0] == 't' ? &found.type
                                                                : nullptr;
        // The first attribute of a name wins; a repeated one finds its slot taken.
        if (slot != nullptr && *slot == nullptr)
            *slot = &attribute;
    }
    return found;
}

}  // namespace

// The pointer belongs to the node. Of several attributes with the same name the first is returned.
const XML_ATTRIBUTE* first_xml_attribute(const XML_NODE& node, std::string_view name) {
    for (const XML_ATTRIBUTE& attribute : node.attributes)
        if (attribute.name == name)
            return &attribute;
    return nullptr;
}

// Column letters count from A = 1 in base 26, so "AB12" is column 1 * 26 + 2 = 28, row 12. Lower
// case letters and '$' signs are refused.
std::optional<XLSX_CELL_REF> parse_cell_reference(std::string_view text) {
    XLSX_CELL_REF ref;
    std::size_t i = 0;
    for (; i < text.size() && text[i] >= 'A' && text[i] <= 'Z'; ++i)
        if (!add_digit(ref.column, 26, text[i] - 'A' + 1))
            return std::nullopt;
    const std::size_t letters = i;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        if (!add_digit(ref.row, 10, text[i] - '0'))
            return std::nullopt;
    // At least one letter and one digit are needed, with nothing after them: "A", "12" and "A1B"
    // all fail here.
    if (letters == 0 || i == letters || i != text.size())
        return std::nullopt;
    return ref;
}

std::optional<std::uint32_t> parse_style_index(std::string_view text) {
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be the number: "12x" stops early, "-1" has no unsigned reading, and
    // 4294967296 is out of range.
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// A binary search, which relies on the sorting done in end_streamed. The number must be spelled as
// in the sheet: "05" does not find row "5".
const XLSX_ROW* XLSX_SHEET_DATA::find_row(std::string_view number) const {
    const auto found = std::lower_bound(rows.begin(), rows.end(), number,
                                        [](const XLSX_ROW& row, std::string_view text) { return row.number < text; });
    return found != rows.end() && found->number == number ? &*found : nullptr;
}

void CXlsxSheetDataReader::begin_streamed(const XML_NODE& element, std::string_view bytes) {
    bytes_ = bytes;
    // Each streamed element gets its own entry at the back of `read_`, and the handlers write to
    // that one. The node is kept by pointer and must outlive the entry.
    read_.emplace_back().node = &element;
    levels_.clear();
}

CXlsxSheetDataReader::LEVEL CXlsxSheetDataReader::parent_level() const {
    // The streamed element itself is not pushed, so an empty stack means its direct children.
    return levels_.empty() ? LEVEL::sheet_data : levels_.back();
}

void CXlsxSheetDataReader::start_element(const XML_NODE& element) {
    LEVEL level = LEVEL::other;
    if (error_.empty()) {
        switch (parent_level()) {
        case LEVEL::sheet_data: level = open_row(element); break;
        case LEVEL::row: level = open_cell(element); break;
        case LEVEL::cell: level = open_cell_child(element); break;
        case LEVEL::inline_string: level = open_inline_child(element); break;
        // An element inside a "v" or an inline "t" is not read, but it counts as a child and
        // spoils the text, so the cell is refused when that element closes.
        case LEVEL::value:
        case LEVEL::inline_text:
            ++cell_.children;
            cell_.only_text = false;
            break;
        case LEVEL::other: break;
        }
    }
    // Pushed for every element, also after an error, because end_element pops once for each.
    levels_.push_back(level);
}

void CXlsxSheetDataReader::end_element() {
    const LEVEL level = levels_.back();
    levels_.pop_back();
    if (!error_.empty())
        return;
    switch (level) {
    case LEVEL::row: close_row(); break;
    case LEVEL::cell: close_cell(); break;
    case LEVEL::value: close_value(); break;
    case LEVEL::inline_text: close_inline_text(); break;
    default: break;
    }
}

// A text node counts as a child like any other, also where its text is the name looked for.
void CXlsxSheetDataReader::text(std::string_view text, XML_NODE_KIND kind) {
    if (!error_.empty())
        return;
    switch (parent_level()) {
    case LEVEL::cell:
        // A text "v" directly in the cell takes the place of the first child of that name, so a
        // later "v" element no longer counts as the first.
        if (text == "v")
            cell_.met_named_v = true;
        // Here the text "is" comes before any "is" element and holds no string, so the cell is
        // refused. The same goes for a text "t" inside the "is" below.
        if (cell_.inline_string && text == "is" && !cell_.met_named_is) {
            cell_.met_named_is = true;
            cell_.refused = true;
        }
        break;
    case LEVEL::inline_string:
        if (text == "t" && !cell_.met_named_t) {
            cell_.met_named_t = true;
            cell_.refused = true;
        }
        break;
    case LEVEL::value:
    case LEVEL::inline_text:
        // Keeps the first piece and merely counts the rest; more than one child refuses the cell
        // on closing.
        if (cell_.children++ == 0)
            cell_.text = text;
        cell_.only_text = cell_.only_text && kind == XML_NODE_KIND::text;
        break;
    default: break;
    }
}

void CXlsxSheetDataReader::end_streamed() { drop_repeated_rows(read_.back()); }

CXlsxSheetDataReader::LEVEL CXlsxSheetDataReader::open_row(const XML_NODE& element) {
    if (element.name != "row")
        return LEVEL::other;
    const XML_ATTRIBUTE* number = first_xml_attribute(element, "r");
    // A row without "r" becomes `other`, and so does everything in it: its cells leave no records.
    if (number == nullptr)
        return LEVEL::other;
    // The row's cells will start at the current end of the cell list. The count stays 0 until
    // close_row.
    row_ = {number->value, custom_row_height(element), static_cast<std::uint32_t>(read_.back().cells.size()), 0};
    return LEVEL::row;
}

CXlsxSheetDataReader::LEVEL CXlsxSheetDataReader::open_cell(const XML_NODE& element) {
    if (element.name != "c")
        return LEVEL::other;
    const CELL_ATTRIBUTES attributes = cell_attributes(element);
    // A cell without "r" is passed over, while one whose "r" does not parse is still recorded,
    // just without a place.
    if (attributes.reference == nullptr)
        return LEVEL::other;
    cell_ = {};
    XLSX_CELL& cell = cell_.record;
    // The element name must be a view into the bytes given to begin_streamed, since the difference
    // of the two pointers is the position of the name in them.
    cell.offset = static_cast<std::uint32_t>(element.name.data() - bytes_.data());
    if (const std::optional<XLSX_CELL_REF> place = parse_cell_reference(attributes.reference->value)) {
        cell.place = *place;
        cell.has_place = true;
    }
    if (attributes.style != nullptr) {
        if (const std::optional<std::uint32_t> index = parse_style_index(attributes.style->value)) {
            cell.style = *index;
            cell.has_style = true;
        }
    }
    if (attributes.type != nullptr)
        cell.type = cell_type(attributes.type->value);
    cell_.inline_string = cell.type == XLSX_CELL_TYPE::inline_string;
    return LEVEL::cell;
}

// An inline string is read from the "t" of its first "is" alone; any other cell from its "v"
// elements ("f" and the rest are passed over).
CXlsxSheetDataReader::LEVEL CXlsxSheetDataReader::open_cell_child(const XML_NODE& element) {
    if (cell_.inline_string) {
        if (element.name != "is" || cell_.met_named_is)
            return LEVEL::other;
        cell_.met_named_is = true;
        return LEVEL::inline_string;
    }
    if (element.name != "v")
        return LEVEL::other;
    // Must be read before the flag is set on the next line, or no "v" would count as the first.
    cell_.first_named_v = !cell_.met_named_v;
    cell_.met_named_v = true;
    cell_.children = 0;
    cell_.only_text = true;
    return LEVEL::value;
}

CXlsxSheetDataReader::LEVEL CXlsxSheetDataReader::open_inline_child(const XML_NODE& element) {
    // Only a direct "t" is read. In an "is" made of "r" runs the texts lie under `other`, no value
    // is found, and close_cell refuses the cell.
    if (element.name != "t" || cell_.met_named_t)
        return LEVEL::other;
    cell_.met_named_t = true;
    cell_.children = 0;
    cell_.only_text = true;
    return LEVEL::inline_text;
}

void CXlsxSheetDataReader::close_row() {
    XLSX_SHEET_DATA& data = read_.back();
    // Cells are appended as they close, so those added since open_row are this row's: a start of 5
    // and a size of 8 make 3.
    row_.cell_count = static_cast<std::uint32_t>(data.cells.size() - row_.first_cell);
    append_within_budget(data.rows, row_, budget_);
}

void CXlsxSheetDataReader::close_cell() {
    // An inline string must have produced a text; a cell of another type may have no value and is
    // kept.
    if (cell_.refused || (cell_.inline_string && cell_.record.value_text == nullptr)) {
        refuse_sheet();
        return;
    }
    append_within_budget(read_.back().cells, cell_.record, budget_);
}

// A "v" holds nothing, or one text; the first that holds a text is the cell's value.
void CXlsxSheetDataReader::close_value() {
    if (cell_.children == 0)
        return;
    if (cell_.children > 1 || !cell_.only_text) {
        cell_.refused = true;
        return;
    }
    XLSX_CELL& cell = cell_.record;
    if (cell.value_text == nullptr) {
        cell.value_text = cell_.text.data();
        cell.value_length = static_cast<std::uint32_t>(cell_.text.size());
    }
    // Stays true once the first "v" gave a text, whatever later ones hold.
    cell.value_in_first_v = cell.value_in_first_v || cell_.first_named_v;
}

void CXlsxSheetDataReader::close_inline_text() {
    // Unlike an empty "v", an empty "t" refuses the cell.
    if (cell_.children != 1 || !cell_.only_text) {
        cell_.refused = true;
        return;
    }
    cell_.record.value_text = cell_.text.data();
    cell_.record.value_length = static_cast<std::uint32_t>(cell_.text.size());
}

// A set error makes the handlers return early, so the first bad cell ends the reading of records.
void CXlsxSheetDataReader::refuse_sheet() { error_ = kIncorrectCell; }

// Orders the rows by their text and keeps the first row of each text with its cells; the cells
// of a later row of the same text leave the records.
void CXlsxSheetDataReader::drop_repeated_rows(XLSX_SHEET_DATA& data) {
    std::vector<XLSX_ROW>& rows = data.rows;
    // Rows in numeric order are out of text order from row 10 on, so the check mainly spares short
    // sheets. The sort must be stable: the first row of each number in the document has to stay
    // first for std::unique to keep it.
    if (!std::is_sorted(rows.begin(), rows.end(), by_number))
        std::stable_sort(rows.begin(), rows.end(), by_number);
    const auto repeated = std::unique(rows.begin(), rows.end(),
                                      [](const XLSX_ROW& a, const XLSX_ROW& b) { return a.number == b.number; });
    // Without repeats the cell list is still right, because sorting moved the rows but not their
    // cells.
    if (repeated == rows.end())
        return;
    rows.erase(repeated, rows.end());
    std::vector<XLSX_ROW*> in_document_order;
    for (XLSX_ROW& row : rows)
        in_document_order.push_back(&row);
    // Going by first cell keeps the remaining cells in document order, although the rows are now
    // sorted by text.
    std::sort(in_document_order.begin(), in_document_order.end(),
              [](const XLSX_ROW* a, const XLSX_ROW* b) { return a->first_cell < b->first_cell; });
    std::vector<XLSX_CELL> kept;
    for (XLSX_ROW* row : in_document_order) {
        // The span must be taken before first_cell changes, as it is found through the old index.
        // If row "1" has 2 cells, a second row "1" has 3 and row "2" has 1, then row "2" moves
        // from index 5 to 2.
        const std::span<const XLSX_CELL> cells = data.cells_of(*row);
        row->first_cell = static_cast<std::uint32_t>(kept.size());
        kept.insert(kept.end(), cells.begin(), cells.end());
    }
    // The old list is replaced last, since the spans above read from it.
    data.cells = std::move(kept);
}

}  // namespace qelt
