// Reads arbitrary bytes as the two text files of the settings: an imported segmentation-rule
// file and "symbols.txt"; whatever is read must write back and read again to the same rules.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "settingsview/rule_files.h"
#include "settingsview/symbol_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // An empty list writes the byte-order mark alone, which an import refuses as too short.
    if (const auto rules = qelt::read_rule_file_bytes(bytes); rules && !rules->empty()) {
        const auto again = qelt::read_rule_file_bytes(qelt::rule_file_bytes(*rules));
        if (!again || *again != *rules)
            std::abort();
    }
    const auto symbols = qelt::read_symbols_bytes(bytes);
    if (symbols.size() > qelt::max_symbols || qelt::read_symbols_bytes(qelt::symbols_file_bytes(symbols)) != symbols)
        std::abort();
    return 0;
}
