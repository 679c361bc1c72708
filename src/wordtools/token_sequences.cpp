#include "wordtools/token_sequences.h"

#include "text/character_tables.h"
#include "text/utf8.h"
#include "text/word_ids.h"

namespace qelt {

std::vector<TOKEN_RECORD> tokenize_records(const CWordFreqDataSource& source, CStringPool& pool, bool target) {
    std::vector<TOKEN_RECORD> records;
    const std::uint64_t count = source.get_record_count();
    for (std::uint64_t i = 0; i < count; ++i) {
        TOKEN_RECORD record;
        const std::string text = target ? source.get_target_text(i) : source.get_source_text(i);
        if (text_to_word_ids(text, record.ids, pool, true) == 0) continue;
        record.index = i;
        records.push_back(std::move(record));
    }
    return records;
}

bool may_start_sequence(const CStringPool& pool, std::uint32_t id) {
    const std::string_view word = pool.get_word(id);
    if (word.empty()) return false;
    const UTF8_SEQUENCE first = decode_utf8_sequence(word.data(), word.size());
    if (first.length == 0) return false;
    if (first.code >= UNIT_TABLE_SIZE) return true;
    return (char_flags[first.code] & (CHAR_PUNCT | CHAR_HYPHEN)) == 0;
}

std::string write_sequence(const CStringPool& pool, std::u32string_view ids) {
    std::string text;
    for (const char32_t id : ids) {
        if (id == 0) {
            text.push_back(' ');
            continue;
        }
        if (id < pool.size()) text += pool.get_word(id);
    }
    return text;
}

}  // namespace qelt
