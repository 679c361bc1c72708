// Reads arbitrary bytes as the two text files of the settings: an imported segmentation-rule
// file and "symbols.txt"; whatever is read must write back and read again to the same rules. Only
// well-formed text is kept character for character (a surrogate encoded in UTF-8 is not), and an
// empty rule list writes the byte-order mark alone, which an import refuses as too short.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "settingsview/rule_files.h"
#include "settingsview/symbol_list.h"
#include "textcore/utf8.h"

namespace {

// A lone surrogate has no UTF-8 form: writing stops there. The reader takes overlong forms, so a
// decoded text may hold the file's own separators, which only a well-formed file keeps out.
bool well_formed(std::u16string_view text) {
    return text.find_first_of(u"\t\r\n") == std::u16string_view::npos &&
           qelt::utf8_view_to_wide(qelt::wide_to_utf8(text)) == text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto rules = qelt::read_rule_file_bytes(bytes);
    if (rules && !rules->empty() && std::all_of(rules->begin(), rules->end(), [](const qelt::SEGMENT_RULE& rule) {
            return well_formed(rule.match) && well_formed(rule.following);
        })) {
        const auto again = qelt::read_rule_file_bytes(qelt::rule_file_bytes(*rules));
        if (!again || *again != *rules)
            std::abort();
    }
    const auto symbols = qelt::read_symbols_bytes(bytes);
    if (symbols.size() > qelt::max_symbols)
        std::abort();
    if (std::all_of(symbols.begin(), symbols.end(), well_formed) &&
        qelt::read_symbols_bytes(qelt::symbols_file_bytes(symbols)) != symbols)
        std::abort();
    return 0;
}
