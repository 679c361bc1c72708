/*
 * Links inflected English words to their lemmas and lemmas to their forms, using records read from
 * a binary image and falling back on spelling rules. read has to succeed before lookups can find
 * anything; it fills the vocabulary, the word tags and two orderings of the same form links, one
 * searched by form and one by lemma. The find methods look for recorded links first, then strip
 * endings and keep candidates that the vocabulary knows with a fitting tag. The get methods go the
 * other way and build a regular form only when no recorded one is usable.
 */
#include "text/english_lexicon.h"

#include <algorithm>
#include <tuple>

#include "base/binary_io.h"

namespace qelt {

namespace {

constexpr std::string_view english_lexicon_magic = "ENDB";
constexpr std::uint16_t english_lexicon_version = 0x0200;

bool ends_with(std::string_view word, std::string_view suffix) { return word.ends_with(suffix); }

// The count must not exceed the word's length, or the subtraction wraps; callers test the ending
// or the size first.
std::string without(std::string_view word, size_t count, std::string_view added = {}) {
    std::string result(word.substr(0, word.size() - count));
    result += added;
    return result;
}

bool is_noun(MORPH_TAG tag) { return morph_pos(tag) == 1 || morph_pos(tag) == 2; }

// The old form bits must be cleared first, or the two forms would be merged by the OR. Form 6
// becomes 0x00060000.
MORPH_TAG with_form(MORPH_TAG tag, std::uint32_t form) { return (tag & ~MORPH_FORM_MASK) | form << 16; }

template <typename Record>
bool read_records(BINARY_READER& reader, std::vector<Record>& out, size_t record_size,
                  void (*read_one)(BINARY_READER&, Record&)) {
    std::uint32_t count = 0;
    // Dividing what remains avoids the overflow that count * record_size could give, and testing
    // before resize keeps a damaged count from causing a huge allocation. With 100 bytes left and
    // 12-byte records, at most 8 are accepted.
    if (!reader.read_u32(count) || count > reader.remaining() / record_size)
        return false;
    out.resize(count);
    // The results of the single reads can be ignored because the size test above covers all the
    // records, as long as record_size matches what read_one consumes: 8 bytes for two fields, 12
    // for three.
    for (Record& record : out)
        read_one(reader, record);
    return true;
}

void read_word_tag(BINARY_READER& reader, WORD_TAG& record) {
    reader.read_u32(record.word_id);
    reader.read_u32(record.tag);
}

void read_form_link(BINARY_READER& reader, FORM_LINK& record) {
    reader.read_u32(record.tag);
    reader.read_u32(record.lemma_id);
    reader.read_u32(record.form_id);
}

// Lemma and tag are compared together, so one lemma can appear several times with different tags.
void add_unique(LEMMA_LIST& out, std::uint32_t lemma, MORPH_TAG tag) {
    const std::pair<std::uint32_t, MORPH_TAG> entry{lemma, tag};
    if (std::find(out.begin(), out.end(), entry) == out.end())
        out.push_back(entry);
}

}  // namespace

// Reads the lexicon at position and moves position past it only on success; after a failure the
// caller's position is unchanged.
bool CEnglishLexicon::read(const std::uint8_t* image, size_t size, size_t& position) {
    word_tags_.clear();
    form_links_.clear();
    lemma_links_.clear();
    // Must come before size - position, which would wrap around.
    if (position > size)
        return false;
    const std::string_view bytes(reinterpret_cast<const char*>(image) + position, size - position);
    BINARY_READER header(bytes);
    std::string_view magic;
    std::uint16_t version = 0;
    if (!header.read_bytes(4, magic) || magic != english_lexicon_magic || !header.read_u16(version) ||
        version != english_lexicon_version)
        return false;
    // Four bytes of magic and two of version. The vocabulary read then moves this offset to the
    // first record list.
    size_t after_header = position + 6;
    if (!vocabulary_.read(image, size, after_header))
        return false;
    BINARY_READER reader(std::string_view(reinterpret_cast<const char*>(image) + after_header, size - after_header));
    // The records are not sorted here, yet lookups search them by halving: the image must hold the
    // word tags in order of word_id and the form links in order of form_id.
    if (!read_records(reader, word_tags_, 8, read_word_tag)) {
        word_tags_.clear();
        return false;
    }
    if (!read_records(reader, form_links_, 12, read_form_link)) {
        form_links_.clear();
        return false;
    }
    // A second copy in lemma order lets the lookups from a lemma use the same search. The
    // remaining keys fix the order in which the get methods return forms: by form_id.
    lemma_links_ = form_links_;
    std::sort(lemma_links_.begin(), lemma_links_.end(), [](const FORM_LINK& a, const FORM_LINK& b) {
        return std::tie(a.lemma_id, a.form_id, a.tag) < std::tie(b.lemma_id, b.form_id, b.tag);
    });
    position = size - reader.remaining();
    return true;
}

namespace {

// The records of list whose key (by the given member) is id.
template <typename Record>
auto records_of(const std::vector<Record>& list, std::uint32_t id, std::uint32_t Record::*key) {
    // The list must be sorted by key. The search finds the first match and the scan walks to the
    // end of its run; an id without records gives an empty range. The iterators stay valid only
    // while the list is unchanged.
    auto first = std::lower_bound(list.begin(), list.end(), id,
                                  [key](const Record& record, std::uint32_t value) { return record.*key < value; });
    auto last = first;
    while (last != list.end() && (*last).*key == id)
        ++last;
    return std::pair{first, last};
}

}  // namespace

size_t CEnglishLexicon::get_word_tags(std::vector<MORPH_TAG>& out, const std::string& word) const {
    out.clear();
    const std::uint32_t id = vocabulary_.find_word_id(word);
    // Id 0 stands for a word that the vocabulary does not have.
    if (id == 0)
        return 0;
    const auto [first, last] = records_of(word_tags_, id, &WORD_TAG::word_id);
    for (auto record = first; record != last; ++record) {
        if (std::find(out.begin(), out.end(), record->tag) == out.end())
            out.push_back(record->tag);
    }
    return out.size();
}

// The kind must have no bits outside MORPH_KIND_MASK, or no link can equal it.
bool CEnglishLexicon::records_form_of_kind(std::uint32_t lemma_id, MORPH_TAG kind) const {
    const auto [first, last] = records_of(lemma_links_, lemma_id, &FORM_LINK::lemma_id);
    return std::any_of(first, last, [kind](const FORM_LINK& link) { return (link.tag & MORPH_KIND_MASK) == kind; });
}

// Keeps the guessed lemmas that are known words with an accepted tag. make_tag turns the lemma's
// own tag into that of the inflected form, and out is added to, not cleared, so callers can
// collect several forms.
template <typename Accept, typename MakeTag>
void CEnglishLexicon::add_candidates(LEMMA_LIST& out, const std::vector<std::string>& candidates, Accept accept,
                                     MakeTag make_tag, MORPH_TAG fixed_kind) const {
    for (const std::string& candidate : candidates) {
        const std::uint32_t id = vocabulary_.find_word_id(candidate);
        if (id == 0)
            continue;
        const auto [first, last] = records_of(word_tags_, id, &WORD_TAG::word_id);
        for (auto record = first; record != last; ++record) {
            if (!accept(record->tag))
                continue;
            const MORPH_TAG tag = make_tag(record->tag);
            // A fixed_kind of 0 means that the kind is taken from the tag just made.
            const MORPH_TAG kind = fixed_kind != 0 ? fixed_kind : tag & MORPH_KIND_MASK;
            // A recorded form overrules the regular one. If "go" has a recorded past, "goed" is
            // not accepted as its past even though stripping "ed" leads to "go".
            if (!records_form_of_kind(id, kind))
                out.emplace_back(id, tag);
        }
    }
}

size_t CEnglishLexicon::find_noun_lemmas(LEMMA_LIST& out, const std::string& word) const {
    out.clear();
    if (const std::uint32_t id = vocabulary_.find_word_id(word)) {
        const auto [first, last] = records_of(form_links_, id, &FORM_LINK::form_id);
        for (auto link = first; link != last; ++link) {
            if (is_noun(link->tag) && (link->tag & MORPH_PLURAL))
                add_unique(out, link->lemma_id, link->tag);
        }
        // One recorded plural is enough to leave the spelling rules out altogether.
        if (!out.empty())
            return out.size();
    }
    std::vector<std::string> candidates;
    strip_plural(candidates, word);
    add_candidates(out, candidates, is_noun, [](MORPH_TAG tag) { return tag | MORPH_PLURAL; }, 0);
    return out.size();
}

size_t CEnglishLexicon::find_graded_lemmas(LEMMA_LIST& out, const std::string& word, MORPH_TAG pos) const {
    out.clear();
    // Here pos is compared in its place within the tag, not as the small number that morph_pos
    // returns, so callers must pass it already shifted.
    const auto is_pos = [pos](MORPH_TAG tag) { return (tag & MORPH_POS_MASK) == pos; };
    if (const std::uint32_t id = vocabulary_.find_word_id(word)) {
        const auto [first, last] = records_of(form_links_, id, &FORM_LINK::form_id);
        for (auto link = first; link != last; ++link) {
            const std::uint32_t form = morph_form(link->tag);
            if (!is_pos(link->tag) || (form != 6 && form != 7))
                continue;
            const bool held = std::any_of(out.begin(), out.end(), [&](const auto& entry) {
                // Only the top byte and the form bits are compared, so links to the same lemma
                // that differ in other bits give one entry, with the tag of the first.
                return entry.first == link->lemma_id && (entry.second & 0xFF070000) == (link->tag & 0xFF070000);
            });
            if (!held)
                out.emplace_back(link->lemma_id, link->tag);
        }
        if (!out.empty())
            return out.size();
    }
    std::vector<std::string> candidates;
    // Form 6 is the comparative and 7 the superlative. Both are tried, and each strip call empties
    // the candidates left by the one before.
    for (const std::uint32_t form : {6u, 7u}) {
        if (form == 6)
            strip_comparative(candidates, word);
        else
            strip_superlative(candidates, word);
        // The kind is passed explicitly as part of speech plus form, so any other bits of the
        // candidate's tag play no part in the search for a recorded form.
        add_candidates(out, candidates, is_pos, [form](MORPH_TAG tag) { return with_form(tag, form); },
                       pos | form << 16);
    }
    return out.size();
}

size_t CEnglishLexicon::find_verb_lemmas(LEMMA_LIST& out, const std::string& word) const {
    out.clear();
    // Indexed by form, 1 to 4; slot 0 stays unused. The filter below keeps other forms out, so the
    // index cannot leave the array.
    bool noted[5] = {};
    if (const std::uint32_t id = vocabulary_.find_word_id(word)) {
        const auto [first, last] = records_of(form_links_, id, &FORM_LINK::form_id);
        for (auto link = first; link != last; ++link) {
            const std::uint32_t form = morph_form(link->tag);
            if (morph_pos(link->tag) != 3 || (link->tag & MORPH_NOT_VERB_FORM) || form < 1 || form > 4)
                continue;
            add_unique(out, link->lemma_id, link->tag);
        }
        for (const auto& entry : out)
            noted[morph_form(entry.second)] = true;
    }
    const auto is_verb = [](MORPH_TAG tag) { return morph_pos(tag) == 3; };
    std::vector<std::string> candidates;
    // Unlike nouns, verbs fall back form by form: a word recorded only as a past tense (3) is
    // still tried by rule as forms 1, 2 and 4. Forms 3 and 4 share strip_past, so "walked" can
    // give "walk" twice, once with each tag.
    for (std::uint32_t form = 1; form <= 4; ++form) {
        if (noted[form])
            continue;
        if (form == 1)
            strip_third_person(candidates, word);
        else if (form == 2)
            strip_present_participle(candidates, word);
        else
            strip_past(candidates, word);
        add_candidates(out, candidates, is_verb, [form](MORPH_TAG tag) { return with_form(tag, form); }, 0);
    }
    return out.size();
}

// Collects the recorded forms whose tag passes the test. The rule runs only when none was found,
// also for a lemma that is not in the vocabulary, so out ends with at least one entry; for an
// empty lemma without recorded forms that entry is an empty string.
template <typename Test>
size_t CEnglishLexicon::get_forms(FORM_LIST& out, const std::string& lemma, Test test,
                                  std::string (*rule)(std::string_view)) const {
    out.clear();
    if (const std::uint32_t id = vocabulary_.find_word_id(lemma)) {
        const auto [first, last] = records_of(lemma_links_, id, &FORM_LINK::lemma_id);
        for (auto link = first; link != last; ++link) {
            if (!test(link->tag))
                continue;
            const std::string_view text = vocabulary_.get_word(link->form_id);
            if (!text.empty())
                out.emplace_back(text);
        }
    }
    if (out.empty())
        out.push_back(rule(lemma));
    return out.size();
}

namespace {

auto verb_form_test(std::uint32_t form) {
    // Tests part of speech 3 and the form at once, ignoring the remaining bits: form 2 must give
    // 0x03020000.
    return [form](MORPH_TAG tag) { return (tag & 0xFF070000) == (0x03000000 | form << 16); };
}

auto graded_form_test(MORPH_TAG pos, std::uint32_t form) {
    return [pos, form](MORPH_TAG tag) { return (tag & MORPH_POS_MASK) == pos && morph_form(tag) == form; };
}

}  // namespace

size_t CEnglishLexicon::get_plurals(FORM_LIST& out, const std::string& lemma) const {
    return get_forms(out, lemma, [](MORPH_TAG tag) { return is_noun(tag) && (tag & MORPH_PLURAL); }, make_plural);
}

size_t CEnglishLexicon::get_third_persons(FORM_LIST& out, const std::string& lemma) const {
    return get_forms(out, lemma, verb_form_test(1), make_third_person);
}

size_t CEnglishLexicon::get_present_participles(FORM_LIST& out, const std::string& lemma) const {
    return get_forms(out, lemma, verb_form_test(2), make_present_participle);
}

size_t CEnglishLexicon::get_past_tenses(FORM_LIST& out, const std::string& lemma) const {
    return get_forms(out, lemma, verb_form_test(3), make_past);
}

size_t CEnglishLexicon::get_past_participles(FORM_LIST& out, const std::string& lemma) const {
    // Regular verbs use one spelling for both pasts, hence the same rule as for form 3.
    return get_forms(out, lemma, verb_form_test(4), make_past);
}

size_t CEnglishLexicon::get_comparatives(FORM_LIST& out, const std::string& lemma, MORPH_TAG pos) const {
    return get_forms(out, lemma, graded_form_test(pos, 6), make_comparative);
}

size_t CEnglishLexicon::get_superlatives(FORM_LIST& out, const std::string& lemma, MORPH_TAG pos) const {
    return get_forms(out, lemma, graded_form_test(pos, 7), make_superlative);
}

// The first matching ending wins: "leaf" gives "leaves", "box" "boxes", "city" "cities", "dish"
// "dishes" and "knife" "knives"; other words take a plain "s". get_forms comes here only for
// lemmas without a usable recorded plural.
std::string make_plural(std::string_view w) {
    if (w.empty())
        return {};
    if (ends_with(w, "f"))
        return without(w, 1, "ves");
    if (ends_with(w, "s") || ends_with(w, "x"))
        return without(w, 0, "es");
    if (ends_with(w, "y"))
        return without(w, 1, "ies");
    if (w.size() > 1 && (ends_with(w, "ch") || ends_with(w, "sh")))
        return without(w, 0, "es");
    if (w.size() > 1 && ends_with(w, "fe"))
        return without(w, 2, "ves");
    return without(w, 0, "s");
}

std::string make_third_person(std::string_view w) {
    if (w.empty())
        return {};
    if (w.size() > 2 && (ends_with(w, "ch") || ends_with(w, "sh")))
        return without(w, 0, "es");
    // A final "o" takes "es" here, as in "goes", which the plural rule does not do.
    if (ends_with(w, "o") || ends_with(w, "s") || ends_with(w, "x"))
        return without(w, 0, "es");
    if (ends_with(w, "y"))
        return without(w, 1, "ies");
    return without(w, 0, "s");
}

std::string make_present_participle(std::string_view w) {
    if (w.empty())
        return {};
    if (!ends_with(w, "e"))
        return without(w, 0, "ing");
    // The "ie" ending has to be tested before the plain "e" rule: "die" becomes "dying", while
    // "make" drops its "e" and becomes "making".
    if (w.size() > 2 && ends_with(w, "ie"))
        return without(w, 2, "ying");
    return without(w, 1, "ing");
}

namespace {

// The past, comparative and superlative rules share their shape: after e, after y, otherwise.
std::string graded_suffix(std::string_view w, std::string_view after_e, std::string_view after_y,
                          std::string_view otherwise) {
    if (w.empty())
        return {};
    // The three suffixes differ only in their letters: "bake" takes "d" for "baked", and "happy"
    // loses its "y" and takes "ier" for "happier".
    if (ends_with(w, "e"))
        return without(w, 0, after_e);
    if (ends_with(w, "y"))
        return without(w, 1, after_y);
    return without(w, 0, otherwise);
}

// The candidates of the forms made by adding suffix (with the y rule for a letter i before it):
// without the suffix but its leading e kept, without the whole suffix, and with "i" + suffix
// replaced by "y".
size_t strip_suffix(std::vector<std::string>& out, std::string_view w, std::string_view suffix, size_t min_size) {
    out.clear();
    // The callers pass the suffix length as min_size, so at least one letter is left after
    // stripping.
    if (w.size() <= min_size || !ends_with(w, suffix))
        return 0;
    // This keeps the first letter of the suffix, so the suffix must start with "e". "liked" gives
    // "like" here and "lik" on the next line.
    out.push_back(without(w, suffix.size() - 1));
    out.push_back(without(w, suffix.size()));
    // The larger minimum leaves a letter before the "i": "tried" also gives "try", but "ied" alone
    // gives no such candidate.
    if (w.size() > min_size + 1 && w[w.size() - suffix.size() - 1] == 'i')
        out.push_back(without(w, suffix.size() + 1, "y"));
    return out.size();
}

}  // namespace

std::string make_past(std::string_view w) { return graded_suffix(w, "d", "ied", "ed"); }

std::string make_comparative(std::string_view w) { return graded_suffix(w, "r", "ier", "er"); }

std::string make_superlative(std::string_view w) { return graded_suffix(w, "st", "iest", "est"); }

size_t strip_plural(std::vector<std::string>& out, std::string_view w) {
    out.clear();
    const size_t n = w.size();
    if (n <= 1 || !ends_with(w, "s"))
        return 0;
    // This candidate is offered for every accepted word, even where a longer ending fits too:
    // "boxes" gives "boxe" before "box". Wrong guesses are dropped later by the vocabulary check
    // in add_candidates.
    out.push_back(without(w, 1));
    // Leaving at two letters keeps the index n - 3 below from wrapping around.
    if (n <= 2 || w[n - 2] != 'e')
        return out.size();
    const char c = w[n - 3];
    // Undoes the "es" added after s, x, ch and sh: "dishes" gives "dish". The length tests come
    // before each look at w[n - 4], which needs four letters.
    if (c == 's' || c == 'x' || (c == 'h' && ((n > 4 && w[n - 4] == 'c') || (n > 3 && w[n - 4] == 's'))))
        out.push_back(without(w, 2));
    if (n > 3 && c == 'i')
        out.push_back(without(w, 3, "y"));
    // Both spellings are offered because the plural does not show which one it came from: "wolves"
    // gives "wolf" and "wolfe", "knives" gives "knif" and "knife".
    if (n > 3 && c == 'v') {
        out.push_back(without(w, 3, "f"));
        out.push_back(without(w, 3, "fe"));
    }
    return out.size();
}

size_t strip_third_person(std::vector<std::string>& out, std::string_view w) {
    out.clear();
    const size_t n = w.size();
    if (n <= 1 || !ends_with(w, "s"))
        return 0;
    out.push_back(without(w, 1));
    if (n > 2 && w[n - 2] == 'e') {
        // Here "es" is removed after any letter, not just after s, x, ch or sh, so "goes" leads
        // back to "go".
        out.push_back(without(w, 2));
        if (n > 3 && w[n - 3] == 'i')
            out.push_back(without(w, 3, "y"));
    }
    return out.size();
}

size_t strip_present_participle(std::vector<std::string>& out, std::string_view w) {
    out.clear();
    const size_t n = w.size();
    if (n <= 3 || !ends_with(w, "ing"))
        return 0;
    out.push_back(without(w, 3));
    // The dropped "e" cannot be seen in the word, so both spellings are tried: "making" gives
    // "mak" and "make".
    out.push_back(without(w, 3, "e"));
    // Reverses the "ie" rule: "dying" also gives "die", after "dy" and "dye".
    if (n > 4 && w[n - 4] == 'y')
        out.push_back(without(w, 4, "ie"));
    return out.size();
}

size_t strip_past(std::vector<std::string>& out, std::string_view w) { return strip_suffix(out, w, "ed", 2); }

size_t strip_comparative(std::vector<std::string>& out, std::string_view w) { return strip_suffix(out, w, "er", 2); }

size_t strip_superlative(std::vector<std::string>& out, std::string_view w) { return strip_suffix(out, w, "est", 3); }

}  // namespace qelt
