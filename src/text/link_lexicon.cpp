/*
 * Loads a word list with its form-to-lemma links and looks words up in both directions. One search
 * routine serves both, because the links are kept twice, the second time with the two ids
 * exchanged. A lookup turns the word into an id, finds the run of links for it and returns views
 * of the linked words.
 */
#include "text/link_lexicon.h"

#include <algorithm>

#include "base/binary_io.h"

namespace qelt {

bool CLinkLexicon::read(std::string_view image) {
    links_.clear();
    reverse_links_.clear();
    size_t position = 0;
    if (!vocabulary_.read(reinterpret_cast<const std::uint8_t*>(image.data()), image.size(), position))
        return false;
    BINARY_READER reader(image.substr(position));
    std::uint32_t count = 0;
    // A link is three u32 values. Checking the count against the bytes left comes before the
    // allocation and means the reads in the loop below cannot run short.
    if (!reader.read_u32(count) || count > reader.remaining() / 12)
        return false;
    links_.resize(count);
    for (WORD_LINK& link : links_) {
        reader.read_u32(link.form_id);
        reader.read_u32(link.lemma_id);
        reader.read_u32(link.tag);
    }
    reverse_links_ = links_;
    for (WORD_LINK& link : reverse_links_)
        std::swap(link.form_id, link.lemma_id);
    // A link (7, 3) is stored here as (3, 7), so looking up lemma 3 finds form 7. links_ is not
    // sorted here: its binary search relies on the order in the image.
    std::sort(reverse_links_.begin(), reverse_links_.end(),
              [](const WORD_LINK& a, const WORD_LINK& b) { return a.form_id < b.form_id; });
    return true;
}

size_t CLinkLexicon::find_lemmas(WORD_TAG_LIST& out, const std::string& word,
                                 const std::function<bool(std::uint32_t)>& accept) const {
    return find_linked(out, links_, word, accept);
}

size_t CLinkLexicon::find_forms(WORD_TAG_LIST& out, const std::string& word,
                                const std::function<bool(std::uint32_t)>& accept) const {
    return find_linked(out, reverse_links_, word, accept);
}

// In list the first field (form_id) is the word looked up and the second the word found.
size_t CLinkLexicon::find_linked(WORD_TAG_LIST& out, const std::vector<WORD_LINK>& list, const std::string& word,
                                 const std::function<bool(std::uint32_t)>& accept) const {
    out.clear();
    const std::uint32_t id = vocabulary_.find_word_id(word);
    // Id 0 means that the word is not in the vocabulary.
    if (id == 0)
        return 0;
    auto link = std::lower_bound(list.begin(), list.end(), id,
                                 [](const WORD_LINK& entry, std::uint32_t key) { return entry.form_id < key; });
    for (; link != list.end() && link->form_id == id; ++link) {
        // A word linked to itself is not reported, and accept is not asked about it.
        if (link->lemma_id == id || !accept(link->tag))
            continue;
        const std::string_view text = vocabulary_.get_word(link->lemma_id);
        if (!text.empty())
            out.emplace_back(text, link->tag);
    }
    return out.size();
}

}  // namespace qelt
