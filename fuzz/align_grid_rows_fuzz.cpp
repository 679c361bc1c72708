// The cell-shifting keys of the alignment grid over arbitrary records, marks, notes, row tables,
// selections and key sequences. Checks that no key loses, duplicates or reorders a text of its
// column (a join only adds a space), that marks and notes stay with their records, and that the
// row table always shows every record exactly once.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <numeric>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "align/align_grid_rows.h"

namespace {

constexpr std::size_t kMaxRecords = 40;
constexpr std::size_t kMaxKeys = 64;

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The column's non-blank bytes in row order.
std::string column_content(qelt::CAlignGridRows& rows, std::uint32_t column) {
    std::string all;
    for (std::size_t row = 0; row < rows.count(); ++row) {
        for (const char c : *qelt::align_cell_text(*rows.record(row), column)) {
            if (!is_blank(c)) all.push_back(c);
        }
    }
    return all;
}

// The flags and notes of the records that have either, in row order.
std::vector<std::pair<std::uint32_t, std::string>> fixed_parts(qelt::CAlignGridRows& rows) {
    std::vector<std::pair<std::uint32_t, std::string>> parts;
    for (std::size_t row = 0; row < rows.count(); ++row) {
        const qelt::CSentenceRecord& record = *rows.record(row);
        if (record.flags != 0 || !record.note.empty()) parts.emplace_back(record.flags, record.note);
    }
    return parts;
}

std::string_view take_text(std::string_view& input) {
    const std::size_t end = std::min(input.find('\0'), input.size());
    const std::string_view text = input.substr(0, end);
    input.remove_prefix(std::min(end + 1, input.size()));
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const std::size_t key_count = std::min<std::size_t>(data[0], kMaxKeys);
    if (size < 2 + 3 * key_count) return 0;
    const std::uint8_t table_seed = data[1];
    const std::uint8_t* keys = data + 2;
    std::string_view input(reinterpret_cast<const char*>(data + 2 + 3 * key_count), size - 2 - 3 * key_count);

    qelt::CAlignFile file;
    while (!input.empty() && file.pairs.size() < kMaxRecords) {
        static constexpr std::uint32_t marks[] = {0, 0, 0, qelt::ALIGN_LINKED, qelt::ALIGN_CONFIRMED, qelt::ALIGN_ERROR,
                                                  qelt::ALIGN_CONFIRMED | qelt::ALIGN_ERROR, 0x11};
        qelt::CSentenceRecord record;
        record.flags = marks[static_cast<unsigned char>(input[0]) % 8];
        input.remove_prefix(1);
        record.source = take_text(input);
        record.target = take_text(input);
        record.note = take_text(input);
        file.pairs.push_back(std::move(record));
    }
    // A rearranged row table: rotated by the seed.
    std::vector<std::size_t> table(file.pairs.size());
    std::iota(table.begin(), table.end(), 0);
    if (!table.empty()) std::rotate(table.begin(), table.begin() + table_seed % table.size(), table.end());
    qelt::CAlignGridRows rows(file, table);

    const std::string sources = column_content(rows, qelt::ALIGN_COLUMN_SOURCE);
    const std::string targets = column_content(rows, qelt::ALIGN_COLUMN_TARGET);
    const auto fixed = fixed_parts(rows);
    for (std::size_t k = 0; k < key_count; ++k) {
        const std::uint8_t key = keys[3 * k];
        const std::size_t row = keys[3 * k + 1] % (rows.count() + 1);
        const std::uint32_t column = (key & 0x10) != 0 ? qelt::ALIGN_COLUMN_TARGET : qelt::ALIGN_COLUMN_SOURCE;
        qelt::CSentenceRecord* record = rows.record(row);
        const std::string text = record ? *qelt::align_cell_text(*record, column) : "";
        switch (key % 4) {
        case 0: rows.insert_blank_cell(row, column); break;
        case 1: rows.split_cell(row, column, text, text.empty() ? 0 : keys[3 * k + 2] % (text.size() + 1)); break;
        case 2: rows.join_next_cell(row, column, text); break;
        default: rows.move_cell_text(row, column, (key & 0x20) != 0 ? -1 : 1); break;
        }
        if (table.size() != file.pairs.size()) std::abort();
        std::vector<std::size_t> shown = table;
        std::sort(shown.begin(), shown.end());
        for (std::size_t i = 0; i < shown.size(); ++i) {
            if (shown[i] != i) std::abort();
        }
        if (column_content(rows, qelt::ALIGN_COLUMN_SOURCE) != sources) std::abort();
        if (column_content(rows, qelt::ALIGN_COLUMN_TARGET) != targets) std::abort();
        if (fixed_parts(rows) != fixed) std::abort();
    }
    // Deleting a selection keeps the others in their order and the table in step.
    std::vector<std::size_t> selected;
    for (std::size_t row = 0; row < rows.count(); ++row) {
        if ((table_seed >> (row % 8)) & 1) selected.push_back(row);
    }
    std::vector<std::string> kept;
    for (std::size_t row = 0; row < rows.count(); ++row) {
        if (!std::binary_search(selected.begin(), selected.end(), row)) kept.push_back(rows.record(row)->source);
    }
    rows.delete_rows(selected);
    if (table.size() != file.pairs.size() || table.size() != kept.size()) std::abort();
    for (std::size_t row = 0; row < rows.count(); ++row) {
        if (rows.record(row)->source != kept[row]) std::abort();
    }
    return 0;
}
