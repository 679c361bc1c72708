// The user's dictionary files: an older ".dic", "regex.dic", rule text and "dictionary.cfg". The
// first byte picks the reader, the rest is the file.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "dictionary/dictionary_transfer.h"
#include "dictionary/reference_dictionary_manager.h"
#include "dictionary/regex_rule_text.h"
#include "dictionary/regex_rules.h"

namespace {

// Each helper parses the input into a new object and then uses the result: source texts are built,
// rules are pruned and turned into an image or applied to a fixed sentence, and configured lists
// are set on their manager. The entry point takes the first byte modulo 4 and hands over a view of
// the rest, which stays valid for the whole call.
void read_dic(std::string_view bytes) {
    qelt::CLegacyDicFile file;
    // A non-empty result is an error text, and the entries are then left alone.
    if (!file.parse(bytes).empty()) return;
    for (const auto& entry : file.entries) file.source_text(entry);
}

void read_regex_dic(std::string_view bytes) {
    qelt::CRegexRuleTable table;
    std::size_t position = 0;
    table.parse(bytes.data(), bytes.size(), position);
    table.prune();
    for (const auto& [key, list] : table.lists()) qelt::rule_text_image(list);
}

void read_rule_text(std::string_view bytes) {
    qelt::CRegexRuleTable::RULE_LIST list;
    qelt::import_rule_text(list, bytes);
    qelt::CDynamicDictionaryDatabase terms;
    // The term database is empty, so matches depend on the rules alone; the sentence offers a
    // number, a date and a code for them to hit.
    qelt::apply_regex_rules(list, terms, u"Order 12345 of 2024-01-02, code AB-77.");
}

void read_dictionary_config(std::string_view bytes) {
    qelt::CReferenceDictionaryManager manager;
    manager.read_config(bytes);
    for (const auto& [language, infos] : manager.configured_lists()) manager.set_reference_dictionaries(language, infos, false);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    // A first byte of 6 gives 2 and reads rule text.
    switch (data[0] % 4) {
    case 0: read_dic(bytes); break;
    case 1: read_regex_dic(bytes); break;
    case 2: read_rule_text(bytes); break;
    default: read_dictionary_config(bytes); break;
    }
    return 0;
}
