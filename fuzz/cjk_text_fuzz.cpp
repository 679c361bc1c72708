// Reads arbitrary bytes as the Japanese lexicon, the Korean morphology dictionary, or text for the
// detection and width conversion. The first byte picks the reader.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "text/bilingual_detection.h"
#include "text/japanese_support.h"
#include "text/korean_support.h"
#include "text/text_classifier.h"
#include "text/width_conversion.h"

namespace {

// Each of these helpers builds a fresh object, feeds it the input and then queries it, so lookups
// also run on whatever a broken read left behind. The entry point spends the first byte on the
// choice and passes the rest on as lexicon, dictionary or text. Results are not compared with
// anything; a run fails by crashing or by a sanitizer report.
void read_japanese_lexicon(const std::uint8_t* data, std::size_t size) {
    qelt::CJapaneseLexicon lexicon;
    std::size_t position = 0;
    lexicon.read(data, size, position);
    // The codes cover 0 and two small values, plain and with the phrase bit, and are asked for
    // even when the input defined none of them.
    for (qelt::LEXICON_CODE code : {0u, 1u, 2u, qelt::LEXICON_PHRASE_BIT | 1u, qelt::LEXICON_PHRASE_BIT | 2u}) {
        lexicon.code_text(code);
        lexicon.relations_of(code);
    }
}

void read_korean_dictionary(const std::uint8_t* data, std::size_t size) {
    qelt::CKoreanSupport::CKoreanCMorphologyDictionary dictionary;
    dictionary.read(data, size);
    std::vector<qelt::MORPHOLOGY_RESULT> results;
    for (const char* word : {"학교에서", "먹었다", "했다", "공부했어요", "가"})
        dictionary.analyze_word(results, word);
}

void detect_and_convert(std::string_view text) {
    std::vector<qelt::NGRAM> profile;
    qelt::build_ngram_profile(profile, text.data(), text.size());
    const qelt::CTextClassifier unloaded;
    std::string first, second;
    qelt::separate_bilingual_text(first, second, 1, 2, text, unloaded);
    qelt::separate_bilingual_text(first, second, 4, 5, text, unloaded);

    // Tag offsets from the text's own bytes, so that some point past its end.
    std::vector<std::uint32_t> tags;
    // Two bytes make one tag: 0x41 0x42 gives 65 << 18 | 66 = 17039426. The cast to uint8_t stops
    // a negative char from filling the high bits. An odd last byte is left out, and eight tags are
    // the limit.
    for (std::size_t i = 0; i + 1 < text.size() && tags.size() < 8; i += 2)
        tags.push_back(std::uint32_t(std::uint8_t(text[i])) << 18 | std::uint8_t(text[i + 1]));
    std::string converted(text);
    // Both conversions share one string and one tag list, so the second starts from what the first
    // left.
    qelt::convert_text_width(converted, tags, true, qelt::WIDTH_MASK_DIGITS | qelt::WIDTH_MASK_SYMBOLS);
    qelt::convert_text_width(converted, tags, false, qelt::WIDTH_MASK_LETTERS | qelt::WIDTH_MASK_SYMBOLS);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    switch (data[0] % 3) {
    case 0: read_japanese_lexicon(data + 1, size - 1); break;
    case 1: read_korean_dictionary(data + 1, size - 1); break;
    default: detect_and_convert(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1)); break;
    }
    return 0;
}
