/*
 * Loads the Japanese lexicon image and answers sentence, language-tag and lexicon queries. The
 * image is read as words, phrases and relations in that order, each part starting where the one
 * before it stopped. Lookups then go by code: relations_of finds the codes related to a form,
 * code_text turns a code into text, and get_lexicon_entry_classes maps the part of speech of one
 * relation. The constructor ignores a failed load, so lookups must also cope with empty tables.
 */
#include "text/japanese_support.h"

#include "text/cjk_sentence_splitter.h"
#include "text/language_model.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace qelt {

namespace {

constexpr size_t relation_bytes = 12;

uint32_t read_u32(const uint8_t* data) {
    return uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 | uint32_t(data[3]) << 24;
}

// Reads a u32 at pos when four bytes remain.
bool take_u32(const uint8_t* data, size_t size, size_t& pos, uint32_t& value) {
    // pos must not exceed size, or the unsigned difference wraps round and the check passes; read
    // tests this before it starts.
    if (size - pos < 4)
        return false;
    value = read_u32(data + pos);
    pos += 4;
    return true;
}

}  // namespace

CJapaneseLexicon::CJapaneseLexicon() : phrase_list(1, nullptr) {}

bool CJapaneseLexicon::read(const uint8_t* data, size_t size, size_t& pos) {
    if (pos > size || !vocabulary.read(data, size, pos) || !read_phrases(data, size, pos))
        return false;
    size_t at = pos;
    uint32_t count = 0;
    // Dividing the remaining bytes avoids an overflowing product and bounds the resize below: 30
    // bytes left hold 2 relations, so a count of 3 fails.
    if (!take_u32(data, size, at, count) || (size - at) / relation_bytes < count)
        return false;
    relations.resize(count);
    for (LEXICON_RELATION& relation : relations) {
        relation = {read_u32(data + at), read_u32(data + at + 4), read_u32(data + at + 8)};
        at += relation_bytes;
    }
    pos = at;
    return true;
}

bool CJapaneseLexicon::read_phrases(const uint8_t* data, size_t size, size_t& pos) {
    size_t at = pos;
    uint32_t count = 0;
    if (!take_u32(data, size, at, count))
        return false;
    phrases.clear();
    // Entry 0 is a placeholder, so the first phrase read gets id 1.
    phrase_list.assign(1, nullptr);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t length = 0;
        // The length is checked before the vector is allocated. A failure here leaves pos unmoved
        // but keeps the phrases already added.
        if (!take_u32(data, size, at, length) || (size - at) / 4 < length)
            return false;
        std::vector<uint32_t> words(length);
        for (uint32_t& word : words) {
            word = read_u32(data + at);
            at += 4;
        }
        // A repeated phrase gets no id of its own.
        const auto [entry, added] = phrases.emplace(std::move(words), uint32_t(phrase_list.size()));
        // The list points at the map's own keys, which stay in place because std::map does not
        // move its nodes on insertion. Clearing the map therefore has to go with resetting the
        // list.
        if (added)
            phrase_list.push_back(&entry->first);
    }
    pos = at;
    return true;
}

std::string CJapaneseLexicon::code_text(LEXICON_CODE code) const {
    if (!(code & LEXICON_PHRASE_BIT))
        return std::string(vocabulary.get_word(code));
    // Code 0x08000002 selects phrase 2. Ids past the list and the null entry 0 give an empty text.
    const uint32_t phrase = code & ~LEXICON_PHRASE_BIT;
    if (phrase >= phrase_list.size() || !phrase_list[phrase])
        return {};
    std::string text;
    for (uint32_t word : *phrase_list[phrase]) {
        if (word == 0)
            text.push_back(' ');
        else
            text += vocabulary.get_word(word);
    }
    return text;
}

std::span<const LEXICON_RELATION> CJapaneseLexicon::relations_of(LEXICON_CODE code) const {
    // Only from_code is compared, so the zeros in the probe do not matter. The order must come
    // from the image, as read does not sort; a code without relations gives an empty span.
    const auto [first, last] = std::equal_range(
        relations.begin(), relations.end(), LEXICON_RELATION{code, 0, 0},
        [](const LEXICON_RELATION& a, const LEXICON_RELATION& b) { return a.from_code < b.from_code; });
    return {first, last};
}

bool load_japanese_lexicon(CJapaneseLexicon& lexicon, const std::filesystem::path& model_file) {
    const auto entries = read_language_model(model_file, "japanese.lex");
    if (!entries || !entries->lexicon)
        return false;
    size_t pos = 0;
    return lexicon.read(reinterpret_cast<const uint8_t*>(entries->lexicon->data()), entries->lexicon->size(), pos);
}

CJapaneseSupport::CJapaneseSupport() { load_model(); }

bool CJapaneseSupport::load_model() {
    return load_japanese_lexicon(lexicon, language_model_path("japanese"));
}

size_t CJapaneseSupport::split_sentences(std::vector<size_t>& starts, std::string_view text,
                                         bool break_at_line_breaks) const {
    if (split_cjk_sentences(starts, text, break_at_line_breaks, CJK_LANGUAGE::japanese) == 0)
        return 0;
    apply_segment_rules(starts, text);
    return starts.size();
}

bool CJapaneseSupport::matches_language_code(std::string_view code) const {
    static constexpr std::array<std::string_view, 4> codes = {"ja", "JA", "ja-jp", "JA-JP"};
    return is_language_code_in(codes, code);
}

int CJapaneseSupport::wraps_at_word_boundaries() const { return 0; }

const void* CJapaneseSupport::get_lexicon() const { return &lexicon; }

size_t CJapaneseSupport::get_lexicon_entry_classes(std::vector<uint32_t>& classes, const void* entry) const {
    // Part of speech of a relation (bits 24-27) -> dictionary part-of-speech code.
    static constexpr std::array<uint32_t, 6> codes = {0, 1, 49, 33, 17, 49};
    classes.clear();
    if (!entry)
        return 0;
    // A kind of 0x03000000 gives 3 and so class 33; the values 0 and 6 to 15 give no class.
    const uint32_t kind = (static_cast<const LEXICON_RELATION*>(entry)->kind >> 24) & 0xF;
    if (kind >= codes.size() || codes[kind] == 0)
        return 0;
    classes.push_back(codes[kind]);
    return classes.size();
}

bool CJapaneseSupport::uses_spaces_between_words() const { return false; }

}  // namespace qelt
