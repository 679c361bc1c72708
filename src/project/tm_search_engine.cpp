/*
 * Scores a memory record's word codes against a query by alignment, with cheaper checks to rule
 * records out first. The query is built position by position: add_position opens one,
 * add_form_code fills the latest, and finish_positions must follow before calc_similarity gives
 * anything but 0. The id pairs must be set before finish_positions, which looks words up in them.
 * is_candidate and similarity_limit only read the engine, while calc_similarity writes its two
 * score rows, so one engine cannot score on two threads at once.
 */
#include "project/tm_search_engine.h"

namespace qelt {
namespace {

std::uint32_t code_class(WORD_CODE code) { return code & ENGINE_CLASS_BITS; }

// The similarity of a raw score: at most 8 per record code and per position.
double similarity_of(std::size_t score, std::size_t count, std::size_t positions) {
    if (count + positions == 0) return 0.0;
    // The caps keep the result within 0 to 1: a record of 4 codes against 6 positions scores at
    // most 32, giving 32 / 40 = 0.8.
    score = std::min({score, 8 * count, 8 * positions});
    return static_cast<double>(score) / (4.0 * static_cast<double>(count + positions));
}

}  // namespace

std::size_t count_plain_words(CRecordCodes codes) {
    std::size_t plain_words = 0;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        if (is_plain_word_code(codes[i])) ++plain_words;
    }
    return plain_words;
}

bool is_query_word_kind(TOKEN_KIND kind) {
    switch (token_kind_number(kind)) {
    case 0:
    case 3:
    case 4:
    case 7:
    case 8:
    case 13:
    case 14:
    case 15:
        return true;
    default:
        return false;
    }
}

// Neither count may be more than twice the other, and at least half of the shorter side's words
// must be shared.
std::size_t required_query_words(std::size_t plain_words, std::size_t query_words) {
    // For 10 and 6 words half is 5, the difference 4 passes and 3 shared words are required.
    const std::size_t half = std::max(plain_words, query_words) / 2;
    if (plain_words < half || query_words < half) return NO_CANDIDATE;
    const auto difference = static_cast<std::int64_t>(plain_words) - static_cast<std::int64_t>(query_words);
    // Still needed after the test above because half is rounded down: 3 words against 1 give half
    // 1, which both reach, but the difference of 2 is refused.
    if (static_cast<std::size_t>(difference < 0 ? -difference : difference) > half) return NO_CANDIDATE;
    return std::min(plain_words, query_words) / 2;
}

void CTMSearchEngine::get_forms(std::set<std::string>& forms, std::string_view word) const {
    forms.clear();
    if (exact_words || !word_forms) {
        forms.emplace(word);
        return;
    }
    // The callback takes a C string, and a string_view need not end in a null character.
    const std::string terminated(word);
    word_forms(forms, terminated.c_str());
}

// The pairs must come sorted by ascending id, since find_pair searches them by halves and nothing
// here sorts them.
void CTMSearchEngine::set_pairs(std::vector<ID_PAIR>&& pairs) { pairs_ = std::move(pairs); }

const CTMSearchEngine::ID_PAIR* CTMSearchEngine::find_pair(std::uint32_t id) const {
    if (pairs_.empty() || id < pairs_.front().first || id > pairs_.back().first) return nullptr;
    const auto found = std::lower_bound(pairs_.begin(), pairs_.end(), id,
                                        [](const ID_PAIR& pair, std::uint32_t value) { return pair.first < value; });
    return found != pairs_.end() && found->first == id ? &*found : nullptr;
}

// Opens a position with the filler's id as its code until add_form_code supplies the own word. The
// pushed offset is the end of this position's other codes, empty so far; its start is the entry
// before, so other_begin_ holds one entry more than there are positions.
void CTMSearchEngine::add_position(WORD_CODE word_class) {
    first_codes_.push_back(word_class | FILLER_WORD_ID);
    other_begin_.push_back(other_codes_.size());
}

void CTMSearchEngine::add_form_code(WORD_CODE code, bool own_word) {
    if (own_word) {
        first_codes_.back() = code;
        return;
    }
    other_codes_.push_back(code);
    other_begin_.back() = other_codes_.size();
}

// Rows get one extra column for the empty prefix of the query. The row pointers point into rows_,
// so this must run again after positions are added.
void CTMSearchEngine::finish_positions() {
    const std::size_t width = first_codes_.size() + 1;
    rows_.assign(2 * width, 0);
    previous_row_ = rows_.data();
    current_row_ = rows_.data() + width;
    classed_positions_ = 0;
    plain_scores_need_query_words_ = true;
    for (std::size_t k = 0; k < first_codes_.size(); ++k) {
        const WORD_CODE first = first_codes_[k];
        if (code_class(first) != 0) {
            ++classed_positions_;
            continue;
        }
        // A filler code does not clear the flag, because similarity_limit counts the filler's id
        // along with the query words.
        if ((first & WORD_CODE_ID_MASK) != FILLER_WORD_ID && !is_query_word(first)) plain_scores_need_query_words_ = false;
    }
    for (const WORD_CODE code : other_codes_) {
        if (code_class(code) == 0 && !is_query_word(code)) plain_scores_need_query_words_ = false;
    }
}

bool CTMSearchEngine::is_query_word(WORD_CODE code) const {
    const ID_PAIR* pair = find_pair(code & WORD_CODE_ID_MASK);
    return pair != nullptr && pair->second != 0;
}

bool CTMSearchEngine::is_candidate(CRecordCodes codes) const {
    const std::size_t plain_words = count_plain_words(codes);
    const std::size_t required = required_query_words(plain_words, word_count_);
    if (required == NO_CANDIDATE) return false;
    // Cannot wrap, as required is at most half of plain_words. With 10 plain words and 6 query
    // words, 3 are required, so 7 misses pass and the eighth rejects the record. Repeated words
    // count each time.
    const std::size_t allowed_misses = plain_words - required;
    std::size_t misses = 0;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        const WORD_CODE code = codes[i];
        if (!is_plain_word_code(code) || is_query_word(code)) continue;
        if (++misses > allowed_misses) return false;
    }
    return true;
}

// A code scores at most 8, on a diagonal step, and only when it is one of a position's codes:
// a plain one then is a query word (or the filler's id). Any other step scores at most 1: down
// a classed code, already bounded by its 8, or across a classed position, once per position.
double CTMSearchEngine::similarity_limit(std::size_t codes, std::size_t classed, std::size_t query_words) const {
    return similarity_of(8 * (query_words + classed) + classed_positions_, codes, first_codes_.size());
}

double CTMSearchEngine::similarity_limit(CRecordCodes codes) const {
    // Some position accepts a plain code that is not a query word, so counting query words would
    // not bound the score; 1.0 rules nothing out.
    if (!plain_scores_need_query_words_) return 1.0;
    std::size_t classed = 0;
    std::size_t query_words = 0;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        const WORD_CODE code = codes[i];
        if (!is_plain_word_code(code)) {
            ++classed;
        } else if ((code & WORD_CODE_ID_MASK) == FILLER_WORD_ID || is_query_word(code)) {
            ++query_words;
        }
    }
    return similarity_limit(codes.size(), classed, query_words);
}

// Fills a table of record codes by query positions, keeping just two rows. Codes A C against plain
// positions A B C give the rows 0 8 8 8 and 0 8 8 16, so the similarity is 16 / 20 = 0.8.
double CTMSearchEngine::calc_similarity(CRecordCodes codes) {
    const std::size_t positions = first_codes_.size();
    const std::size_t count = codes.size();
    if (previous_row_ == nullptr) return 0.0;
    std::fill(previous_row_, previous_row_ + positions + 1, 0);
    for (std::size_t i = 0; i < count; ++i) {
        // The separator flag is dropped, as it would otherwise keep a code from equalling the same
        // word in the query.
        const WORD_CODE code = codes[i] & ~WORD_CODE_SEPARATOR;
        const std::uint32_t record_class = code_class(code);
        std::uint32_t* const previous = previous_row_;
        std::uint32_t* const current = current_row_;
        current[0] = 0;
        for (std::size_t k = 1; k <= positions; ++k) {
            const WORD_CODE first = first_codes_[k - 1];
            if (code == first) {
                current[k] = previous[k - 1] + 8;
                continue;
            }
            const auto others_begin = other_codes_.begin() + static_cast<std::ptrdiff_t>(other_begin_[k - 1]);
            const auto others_end = other_codes_.begin() + static_cast<std::ptrdiff_t>(other_begin_[k]);
            // Another form of the word earns 7, so it ranks just below the own word's 8.
            if (std::find(others_begin, others_end, code) != others_end) {
                current[k] = previous[k - 1] + 7;
                continue;
            }
            const std::uint32_t position_class = code_class(first);
            // Without a match, skipping a record code earns 1 if it shares the position's class,
            // and skipping a classed position earns 1 whatever the record code is.
            const std::uint32_t same_class = position_class != 0 && record_class == position_class ? 1 : 0;
            const std::uint32_t classed = position_class != 0 ? 1 : 0;
            current[k] = std::max(previous[k] + same_class, current[k - 1] + classed);
        }
        std::swap(previous_row_, current_row_);
    }
    // After the last swap the finished row is the previous one; for an empty record it is still
    // all zeros.
    return similarity_of(previous_row_[positions], count, positions);
}

}  // namespace qelt
