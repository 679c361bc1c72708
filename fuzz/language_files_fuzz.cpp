// Reads arbitrary bytes as each of the language files: "segment.rule", "abbr.dic", "layout.cfg",
// the English lexicon and the lexicon of the other languages. The first byte picks the reader.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/window_layout.h"
#include "text/abbreviation_table.h"
#include "text/english_lexicon.h"
#include "text/link_lexicon.h"
#include "text/segment_rules.h"

// The first byte modulo 5 selects a format, and the rest is read into a new table, store or
// lexicon. What was read is then used: the rules and abbreviations are written back as images, and
// the lexicons answer lookups for fixed words. The results are dropped, so only crashes and
// sanitizer reports count.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 5) {
    case 0: {
        qelt::SEGMENT_RULE_STORE store;
        // Rules are written back only after a successful read; the abbreviation table below is
        // written in either case.
        if (qelt::read_segment_rule_image(store, bytes))
            qelt::write_segment_rule_image(store);
        break;
    }
    case 1: {
        qelt::CAbbreviationTable table;
        table.load_image(bytes);
        table.write_image();
        break;
    }
    case 2: {
        std::map<std::string, std::uint32_t, std::less<>> values;
        qelt::read_layout_image(values, bytes);
        break;
    }
    case 3: {
        qelt::CEnglishLexicon lexicon;
        size_t position = 0;
        lexicon.read(data + 1, size - 1, position);
        qelt::LEMMA_LIST lemmas;
        // The words are regular inflections, so suffix handling is exercised even if the input
        // holds no such entry.
        lexicon.find_noun_lemmas(lemmas, "dogs");
        lexicon.find_verb_lemmas(lemmas, "tried");
        qelt::FORM_LIST forms;
        lexicon.get_plurals(forms, "dog");
        break;
    }
    default: {
        qelt::CLinkLexicon lexicon;
        lexicon.read(bytes);
        qelt::WORD_TAG_LIST found;
        // The filter accepts every tag, so no candidate is held back by it.
        lexicon.find_lemmas(found, "a", [](std::uint32_t) { return true; });
        lexicon.find_forms(found, "a", [](std::uint32_t) { return true; });
        break;
    }
    }
    return 0;
}
