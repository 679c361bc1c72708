// Reads arbitrary bytes as the stored search index of a small memory, and looks up through what a
// successful read gives, so that a table that sends a lookup past the index shows up under the
// address sanitizer, and one that names a record past the memory as an exception. The first byte picks how the rest is used: as the whole file;
// or as patches (32-bit offset, byte) to the memory's own stored index, with its checksum then
// fitted, as a crafted file would have it, or left as it was.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <zlib.h>

#include "project/memory_lookup.h"
#include "project/tm_database.h"
#include "project/tm_search_index_file.h"

namespace {

using qelt::CDynamicTMDatabase;

// Offsets of the checksum and of the bytes it covers.
constexpr std::size_t kChecksumOffset = 56;
constexpr std::size_t kCheckedFrom = 60;

struct FIXTURE {
    CDynamicTMDatabase memory;
    qelt::TM_INDEX_IDENTITY identity;
    std::string stored;

    FIXTURE() {
        const char* const words[] = {"the", "cat", "sat", "on", "a", "mat", "42", ",", "dog", "runs", "x86", "中文"};
        std::vector<std::pair<std::string, std::string>> units;
        for (std::uint32_t i = 0; i < 300; ++i) {
            std::string source;
            for (std::uint32_t k = 0, value = i * 2654435761u; k < 2 + i % 9; ++k, value = value * 1103515245u + 12345u) {
                source += words[(value >> 16) % std::size(words)];
                source += ' ';
            }
            units.emplace_back(source, "t");
        }
        qelt::add_imported_units(memory, units);
        const qelt::RECORD_CODES_FUNCTION source_of = [this](std::size_t i) {
            return qelt::source_codes(memory.records[i]);
        };
        identity = *qelt::tm_index_identity(memory.records.size(), memory.source_words.size(), source_of);
        const qelt::CTMSearchIndex index(memory.records.size(), source_of, 1, memory.source_words.size());
        stored = qelt::stored_index_bytes(index, identity);
    }
};

const FIXTURE& fixture() {
    static const FIXTURE made;
    return made;
}

std::string patched(const std::uint8_t* data, std::size_t size, bool fit_checksum) {
    std::string bytes = fixture().stored;
    for (std::size_t at = 0; at + 5 <= size; at += 5) {
        std::uint32_t offset = 0;
        std::memcpy(&offset, data + at, sizeof offset);
        bytes[offset % bytes.size()] = static_cast<char>(data[at + 4]);
    }
    if (fit_checksum) {
        const auto sum = static_cast<std::uint32_t>(
            crc32_z(0, reinterpret_cast<const Bytef*>(bytes.data() + kCheckedFrom), bytes.size() - kCheckedFrom));
        std::memcpy(bytes.data() + kChecksumOffset, &sum, sizeof sum);
    }
    return bytes;
}

// Lookups of a few of the memory's own sources through the index.
void look_up(const qelt::CTMSearchIndex& index) {
    const CDynamicTMDatabase& memory = fixture().memory;
    std::vector<std::uint32_t> found;
    std::vector<bool> settled;
    for (std::size_t record = 0; record < memory.records.size(); record += 37) {
        index.find_same_source(memory.records[record].source, found);
        std::string text;
        qelt::join_word_ids(memory.source_words, text, memory.records[record].source);
        qelt::CDynamicVocabulyTable vocabulary;
        std::vector<qelt::WORD_CODE_PAIR> tokens;
        qelt::tokenize_to_word_codes(text, tokens, vocabulary, true);
        qelt::CTMSearchEngine engine;
        if (!engine.convert_query(memory.source_words, vocabulary, tokens)) continue;
        engine.prepare_similarity(memory.source_words, vocabulary, tokens);
        for (const double threshold : {0.0, 0.5}) {
            index.find_candidates(engine, threshold, 0, memory.records.size(), found, &settled);
            for (const std::uint32_t candidate : found) (void)memory.records.at(candidate);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t mode = data[0] % 3;
    ++data;
    --size;
    std::string bytes = mode == 0 ? std::string(reinterpret_cast<const char*>(data), size) : patched(data, size, mode == 1);
    const auto index = qelt::read_stored_index(std::move(bytes), fixture().identity);
    if (index != nullptr) look_up(*index);
    return 0;
}
