// Runs an arbitrary search expression over a memory of arbitrary records: the first byte picks
// phrase mode and a language with or without spaces, the first line is the expression and every
// further line a record. Whatever the engine makes of it must end in a result or a message.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "project/memory_search_expression.h"
#include "project/tm_database.h"
#include "text/language_support.h"
#include "textcore/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const bool phrase = (data[0] & 1) != 0;
    // Language 0 separates its words with spaces, language 1 does not.
    const qelt::LANGUAGE_ID language = (data[0] & 2) != 0 ? 1 : 0;
    std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::size_t line_end = rest.find('\n');
    const std::string_view expression_text = rest.substr(0, line_end);
    rest = line_end == std::string_view::npos ? std::string_view() : rest.substr(line_end + 1);

    qelt::CDynamicTMDatabase memory;
    std::uint32_t key = 0;
    while (!rest.empty() && key < 64) {
        const std::size_t end = rest.find('\n');
        memory.add_record(++key, rest.substr(0, end), "t", "");
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }

    qelt::CTMSearchExpression expression(*qelt::get_language_support(language),
                                         qelt::utf8_to_wide_replacing(expression_text), phrase);
    const int result = expression.compile(memory.source_words);
    if (result < qelt::SEARCH_EXPRESSION_REFUSED || result > qelt::SEARCH_EXPRESSION_READY) std::abort();
    if (result != qelt::SEARCH_EXPRESSION_READY) return 0;
    for (const qelt::CDynamicTMDatabase::CSentenceRecord& record : memory.records) {
        if (!qelt::has_all_expression_words(expression, record.source)) continue;
        const bool matched = expression.match_record(memory.source_words, record.source);
        if (matched && !expression.error_text().empty()) std::abort();
        for (const auto& [offset, length] : expression.highlight_ranges())
            if (offset + length > expression.record_text().size()) std::abort();
    }
    return 0;
}
