#pragma once
// Sorts the rows of a word tool's list by a chain of fields, the first field that tells two rows
// apart deciding: texts in byte order (a proper prefix first) and numbers, each ascending or
// descending. The rows point into records spread over memory, so instead of reading two records at
// every comparison each round reads every row's record once for an eight-byte key, sorts the keys
// (by radix where there are many), and goes on with the next key only among the rows whose keys tie.

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace qelt {

template <typename RECORD>
struct ROW_SORT_FIELD {
    // A text field when `text` is set, a number field otherwise.
    std::string_view (*text)(const RECORD&) = nullptr;
    std::uint64_t (*number)(const RECORD&) = nullptr;
    bool descending = false;
};

// Seven bytes of the text from byte 7 * chunk on, padded with zero bytes, then how many bytes are
// left from there, 8 standing for more than seven. Keys of texts that agree before the chunk order
// as the texts do, and two texts are equal once their keys agree with a count below 8. The chunk
// must start within the text or at its end.
inline std::uint64_t text_chunk_key(std::string_view text, std::size_t chunk) {
    const char* bytes = text.data() + 7 * chunk;
    const std::size_t rest = text.size() - 7 * chunk;
    std::uint64_t key = 0;
    if (rest >= 8) {
        std::memcpy(&key, bytes, 8);
        if constexpr (std::endian::native == std::endian::little) key = __builtin_bswap64(key);
        return (key & ~std::uint64_t{0xff}) | 8;
    }
    for (std::size_t i = 0; i < 7; ++i) key = key << 8 | (i < rest ? static_cast<unsigned char>(bytes[i]) : 0u);
    return key << 8 | rest;
}

namespace row_sort_detail {

template <typename ROW>
struct KEYED_ROW {
    std::uint64_t key;
    ROW row;
};

// Orders a stretch of rows by their keys: least significant byte first, each byte a stable pass
// into `scratch` (bytes that all rows share are skipped); short stretches by comparison.
template <typename ROW>
void sort_by_keys(KEYED_ROW<ROW>* begin, KEYED_ROW<ROW>* end, std::vector<KEYED_ROW<ROW>>& scratch) {
    const std::size_t count = static_cast<std::size_t>(end - begin);
    if (count < 256) {
        std::sort(begin, end, [](const KEYED_ROW<ROW>& a, const KEYED_ROW<ROW>& b) { return a.key < b.key; });
        return;
    }
    std::array<std::array<std::size_t, 256>, 8> counts{};
    for (const KEYED_ROW<ROW>* row = begin; row != end; ++row)
        for (unsigned byte = 0; byte < 8; ++byte) ++counts[byte][(row->key >> (8 * byte)) & 0xff];
    if (scratch.size() < count) scratch.resize(count);
    KEYED_ROW<ROW>* from = begin;
    KEYED_ROW<ROW>* to = scratch.data();
    for (unsigned byte = 0; byte < 8; ++byte) {
        std::array<std::size_t, 256>& places = counts[byte];
        if (places[(from->key >> (8 * byte)) & 0xff] == count) continue;
        std::size_t place = 0;
        for (std::size_t& slot : places) place += std::exchange(slot, place);
        for (const KEYED_ROW<ROW>* row = from; row != from + count; ++row)
            to[places[(row->key >> (8 * byte)) & 0xff]++] = *row;
        std::swap(from, to);
    }
    if (from != begin) std::copy(from, from + count, begin);
}

}  // namespace row_sort_detail

// Sorts the rows by the fields; record_of(row) gives the record a row shows. Rows equal in every
// field end in no particular order.
template <typename RECORD, typename ROW, typename RECORD_OF>
void sort_rows_by_fields(std::vector<ROW>& rows, std::span<const ROW_SORT_FIELD<RECORD>> fields, RECORD_OF record_of) {
    using KEYED = row_sort_detail::KEYED_ROW<ROW>;
    constexpr std::size_t kReadAhead = 32;
    // Rows that agree in the fields before `field` and in the chunks of `field` before `chunk`.
    struct TIE {
        std::size_t begin;
        std::size_t end;
        std::size_t field;
        std::size_t chunk;
    };
    if (rows.size() < 2 || fields.empty()) return;
    std::vector<KEYED> keyed(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) keyed[i].row = rows[i];
    std::vector<KEYED> scratch;
    // The ties of one round are taken in the order of their rows, so that reading ahead runs on
    // from one stretch into the next: stretches are often a few rows (the rows of one translation),
    // too short to read ahead within.
    std::vector<TIE> ties{{0, rows.size(), 0, 0}};
    std::vector<TIE> next_ties;
    while (!ties.empty()) {
        for (const TIE& tie : ties) {
            const ROW_SORT_FIELD<RECORD>& field = fields[tie.field];
            for (std::size_t i = tie.begin; i < tie.end; ++i) {
                // The records lie anywhere in memory: each is asked for well before its key is
                // made, and a text's bytes once its record has arrived.
                if (i + 2 * kReadAhead < keyed.size()) __builtin_prefetch(&record_of(keyed[i + 2 * kReadAhead].row));
                if (field.text && i + kReadAhead < keyed.size())
                    __builtin_prefetch(field.text(record_of(keyed[i + kReadAhead].row)).data() + 7 * tie.chunk);
                const RECORD& record = record_of(keyed[i].row);
                const std::uint64_t key =
                    field.text ? text_chunk_key(field.text(record), tie.chunk) : field.number(record);
                keyed[i].key = field.descending ? ~key : key;
            }
            row_sort_detail::sort_by_keys(keyed.data() + tie.begin, keyed.data() + tie.end, scratch);
            for (std::size_t first = tie.begin, last = first; first < tie.end; first = last) {
                while (last < tie.end && keyed[last].key == keyed[first].key) ++last;
                if (last - first < 2) continue;
                const std::uint64_t key = field.descending ? ~keyed[first].key : keyed[first].key;
                if (field.text && (key & 0xff) == 8) next_ties.push_back({first, last, tie.field, tie.chunk + 1});
                else if (tie.field + 1 < fields.size()) next_ties.push_back({first, last, tie.field + 1, 0});
            }
        }
        ties.swap(next_ties);
        next_ties.clear();
    }
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = keyed[i].row;
}

}  // namespace qelt
