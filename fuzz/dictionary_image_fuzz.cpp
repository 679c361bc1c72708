// Reads arbitrary bytes as a dictionary image with every reader and looks up what it read.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "project/dictionary_database.h"

namespace {

// The input is loaded separately by the three database classes, and each one that accepts it is
// searched with its own entries. An entry's stored ids go into the lookups, and its source text is
// encoded again, so damaged ids or offsets that passed loading are followed here. The template
// gives the three entry containers one common form.
void look_up_every_entry(qelt::CDictionaryDatabase& database, const std::vector<const qelt::DICTIONARY_ENTRY*>& entries) {
    std::string text;
    std::vector<const qelt::DICTIONARY_ENTRY*> found;
    for (const qelt::DICTIONARY_ENTRY* entry : entries) {
        database.source_text(text, *entry);
        const std::vector<std::uint32_t> values = entry->ids().to_vector();
        const qelt::WORD_ID_STRING ids(values.begin(), values.end());
        bool longer = false;
        database.find_entries_ex(ids, found, longer);
        database.has_longer_entry(ids);
        qelt::WORD_ID_STRING encoded;
        database.encode(encoded, text);
    }
}

// The pointers refer into the database's own container, so they hold only while the entries are
// neither moved nor removed.
template <typename Database>
std::vector<const qelt::DICTIONARY_ENTRY*> pointers_to(const Database& database) {
    std::vector<const qelt::DICTIONARY_ENTRY*> entries;
    for (const auto& entry : database.entries) entries.push_back(&entry);
    return entries;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const char* image = reinterpret_cast<const char*>(data);

    std::size_t position = 0;
    qelt::CStaticDictionaryDatabase mapped;
    if (mapped.load_image(image, size, position)) look_up_every_entry(mapped, pointers_to(mapped));

    // Loading takes the position as a variable and may have moved it, so it returns to 0 for the
    // next class to start at the first byte.
    position = 0;
    qelt::CUnorderedStaticDictionaryDatabase unordered;
    if (unordered.load_image(image, size, position)) look_up_every_entry(unordered, pointers_to(unordered));

    position = 0;
    qelt::CDynamicDictionaryDatabase dynamic;
    if (dynamic.load_image(image, size, position)) look_up_every_entry(dynamic, pointers_to(dynamic));
    return 0;
}
