/*
 * Builds lexicon images in memory from short word lists, so that tests need no model files. Both
 * lexicon builders start from the same vocabulary block and append u32 records that refer to words
 * by id. The records are sorted by id first, whatever order the spec lists them in.
 */
#include "lexicon_images.h"

#include <algorithm>

#include "base/binary_io.h"

namespace qelt::testing {

namespace {

// Ids start at 1: in {go, went}, go is 1 and went is 2. A word missing from the list gets the size
// plus 1, which belongs to no word, so list every word used.
std::uint32_t id_of(const std::vector<std::string>& words, const std::string& word) {
    return static_cast<std::uint32_t>(std::find(words.begin(), words.end(), word) - words.begin() + 1);
}

}  // namespace

std::string make_vocabulary_image(const std::vector<std::string>& words) {
    std::string image;
    append_u32(image, static_cast<std::uint32_t>(words.size()));
    for (const std::string& word : words) {
        // No id is written; a word's place among the zero-terminated strings gives it.
        image += word;
        image.push_back('\0');
    }
    return image;
}

std::string make_english_lexicon_image(const ENGLISH_LEXICON_SPEC& spec) {
    std::string image = "ENDB";
    append_u16(image, 0x0200);
    image += make_vocabulary_image(spec.words);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> tags;
    for (const auto& [word, tag] : spec.word_tags)
        tags.emplace_back(id_of(spec.words, word), tag);
    std::sort(tags.begin(), tags.end());
    append_u32(image, static_cast<std::uint32_t>(tags.size()));
    for (const auto& [id, tag] : tags) {
        append_u32(image, id);
        append_u32(image, tag);
    }
    // The sort key starts with the form, but the record is written as tag, lemma, form.
    std::vector<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>> links;  // form, lemma, tag
    for (const auto& [tag, lemma, form] : spec.links)
        links.emplace_back(id_of(spec.words, form), id_of(spec.words, lemma), tag);
    std::sort(links.begin(), links.end());
    append_u32(image, static_cast<std::uint32_t>(links.size()));
    for (const auto& [form, lemma, tag] : links) {
        append_u32(image, tag);
        append_u32(image, lemma);
        append_u32(image, form);
    }
    return image;
}

std::string make_link_lexicon_image(const LINK_LEXICON_SPEC& spec) {
    std::string image = make_vocabulary_image(spec.words);
    // The spec is const, so a copy is sorted.
    auto links = spec.links;
    std::sort(links.begin(), links.end());
    append_u32(image, static_cast<std::uint32_t>(links.size()));
    for (const auto& [form, lemma, tag] : links) {
        append_u32(image, form);
        append_u32(image, lemma);
        append_u32(image, tag);
    }
    return image;
}

}  // namespace qelt::testing
