#include "project/tm_search_engine.h"

namespace qelt {
namespace {

constexpr WORD_CODE kClassBits = 0x70000000;  // bit 30 is never set in a record, but a set one still is no word
constexpr WORD_CODE kNoRecordCode = 0x0FFFFFFF;

std::uint32_t code_class(WORD_CODE code) { return code & kClassBits; }

}  // namespace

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

void CTMSearchEngine::get_forms(std::set<std::string>& forms, std::string_view word) const {
    forms.clear();
    if (exact_words || !word_forms) {
        forms.emplace(word);
        return;
    }
    const std::string terminated(word);
    word_forms(forms, terminated.c_str());
}

void CTMSearchEngine::set_pairs(std::vector<ID_PAIR>&& pairs) { pairs_ = std::move(pairs); }

const CTMSearchEngine::ID_PAIR* CTMSearchEngine::find_pair(std::uint32_t id) const {
    if (pairs_.empty() || id < pairs_.front().first || id > pairs_.back().first) return nullptr;
    const auto found = std::lower_bound(pairs_.begin(), pairs_.end(), id,
                                        [](const ID_PAIR& pair, std::uint32_t value) { return pair.first < value; });
    return found != pairs_.end() && found->first == id ? &*found : nullptr;
}

void CTMSearchEngine::add_position(WORD_CODE word_class) {
    first_codes_.push_back(word_class | kNoRecordCode);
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

void CTMSearchEngine::size_rows() {
    const std::size_t width = first_codes_.size() + 1;
    rows_.assign(2 * width, 0);
    previous_row_ = rows_.data();
    current_row_ = rows_.data() + width;
}

bool CTMSearchEngine::is_candidate(CRecordCodes codes) const {
    std::size_t plain_words = 0;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        if (code_class(codes[i]) == 0) ++plain_words;
    }
    const std::size_t half = std::max(plain_words, word_count_) / 2;
    if (plain_words < half || word_count_ < half) return false;
    const auto difference = static_cast<std::int64_t>(plain_words) - static_cast<std::int64_t>(word_count_);
    if (static_cast<std::size_t>(difference < 0 ? -difference : difference) > half) return false;
    const std::size_t allowed_misses = plain_words - std::min(plain_words, word_count_) / 2;
    std::size_t misses = 0;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        const WORD_CODE code = codes[i];
        if (code_class(code) != 0) continue;
        const ID_PAIR* pair = find_pair(code & WORD_CODE_ID_MASK);
        if (pair != nullptr && pair->second != 0) continue;
        if (++misses > allowed_misses) return false;
    }
    return true;
}

double CTMSearchEngine::calc_similarity(CRecordCodes codes) {
    const std::size_t positions = first_codes_.size();
    const std::size_t count = codes.size();
    if (previous_row_ == nullptr || count + positions == 0) return 0.0;
    std::fill(previous_row_, previous_row_ + positions + 1, 0);
    for (std::size_t i = 0; i < count; ++i) {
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
            if (std::find(others_begin, others_end, code) != others_end) {
                current[k] = previous[k - 1] + 7;
                continue;
            }
            const std::uint32_t position_class = code_class(first);
            const std::uint32_t same_class = position_class != 0 && record_class == position_class ? 1 : 0;
            const std::uint32_t classed = position_class != 0 ? 1 : 0;
            current[k] = std::max(previous[k] + same_class, current[k - 1] + classed);
        }
        std::swap(previous_row_, current_row_);
    }
    std::size_t score = previous_row_[positions];
    score = std::min({score, 8 * count, 8 * positions});
    return static_cast<double>(score) / (4.0 * static_cast<double>(count + positions));
}

}  // namespace qelt
