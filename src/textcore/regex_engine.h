#pragma once
// The engine behind TEXT_REGEX and TEXT_MATCH, for the code that runs it: regex_text.cpp, and
// tests that check its walks against the engine's own searches.

#include <boost/container/small_vector.hpp>
#include <boost/regex/icu.hpp>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "textcore/regex_text.h"

namespace qelt {

// The engine's traits for Unicode text with a string type that holds a few code points without
// allocating: the engine makes such a string of every character it tests against a range
// ("[0-9]"), and the vector of the plain traits cost an allocation per character. Matching is
// the plain traits' own, compared element by element as before; only where the strings live differs.
struct TEXT_REGEX_TRAITS : boost::icu_regex_traits {
    using string_type = boost::container::small_vector<char_type, 4>;

    string_type transform(const char_type* first, const char_type* last) const {
        return held(icu_regex_traits::transform(first, last));
    }
    string_type transform_primary(const char_type* first, const char_type* last) const {
        return held(icu_regex_traits::transform_primary(first, last));
    }
    string_type lookup_collatename(const char_type* first, const char_type* last) const {
        return held(icu_regex_traits::lookup_collatename(first, last));
    }

private:
    static string_type held(const icu_regex_traits::string_type& codes) { return string_type(codes.begin(), codes.end()); }
};

// A compiled expression over code points.
using TEXT_EXPRESSION = boost::basic_regex<UChar32, TEXT_REGEX_TRAITS>;

struct TEXT_REGEX::ENGINE {
    TEXT_EXPRESSION expression;
    // What every match contains (regex_literal.h): as the pattern writes it, and with each code
    // point folded as the engine folds it when the expression ignores case. Empty when unknown.
    std::u16string literal;
    std::u32string folded_literal;
    std::size_t probe = 0;  // the unit of the literal a search looks for first
    bool ignore_case = false;
    // Whether a match starts inside the run of characters that `lead` takes right before the
    // literal; at the literal itself when there is no lead.
    bool lead_is_characters = false;
    std::optional<TEXT_EXPRESSION> lead;
    // For each unit of the Basic Multilingual Plane, whether `lead` takes it, once a search asked.
    std::unique_ptr<std::atomic<std::uint8_t>[]> lead_units;
};

// The engine's iterator over the code points of UTF-16 text.
using TEXT_CODE_ITERATOR = boost::u16_to_u32_iterator<const char16_t*, UChar32>;

}  // namespace qelt

namespace boost::BOOST_REGEX_DETAIL_NS {

// The engine's test of a character against a bracket expression, for text expressions
// (regex_text.cpp): the same answers, without making a string of the character for each range.
template <>
qelt::TEXT_CODE_ITERATOR re_is_set_member(qelt::TEXT_CODE_ITERATOR next, qelt::TEXT_CODE_ITERATOR last,
                                          const re_set_long<qelt::TEXT_REGEX_TRAITS::char_class_type>* set,
                                          const regex_data<UChar32, qelt::TEXT_REGEX_TRAITS>& e, bool icase);

}  // namespace boost::BOOST_REGEX_DETAIL_NS

namespace qelt {

// The expression compiled from a UTF-16 pattern; throws as the engine does for patterns it
// refuses and for ill-formed UTF-16.
inline TEXT_EXPRESSION compile_text_expression(std::u16string_view pattern, boost::regex::flag_type syntax) {
    const char16_t* const begin = pattern.data();
    const char16_t* const end = begin + pattern.size();
    return TEXT_EXPRESSION(TEXT_CODE_ITERATOR(begin, begin, end), TEXT_CODE_ITERATOR(end, begin, end), syntax);
}

inline const char16_t* text_unit(const char16_t* unit) { return unit; }
inline const char16_t* text_unit(const TEXT_CODE_ITERATOR& code) { return code.base(); }

template <typename ENGINE_MATCH>
void TEXT_MATCH::assign(const ENGINE_MATCH& found, const char16_t* searched_from) {
    const auto take = [](const auto& group) {
        return TEXT_SUBMATCH{text_unit(group.first), text_unit(group.second), group.matched};
    };
    base_ = text_unit(found.base());
    groups_.clear();
    prefix_ = suffix_ = beyond_ = TEXT_SUBMATCH();
    if (found.empty()) return;
    suffix_ = take(found.suffix());
    // A group that took no part stands empty at the end of the text, as in the engine's results
    // for UTF-16 text, whatever a match over code points left in it.
    for (std::size_t group = 0; group < found.size(); ++group) {
        const auto& taken = found[static_cast<int>(group)];
        groups_.push_back(group == 0 || taken.matched ? take(taken) : TEXT_SUBMATCH{suffix_.second, suffix_.second, false});
    }
    // The engine's own prefix starts where it was asked to look, which may lie past the search's start.
    prefix_ = {searched_from, groups_[0].first, searched_from != groups_[0].first};
    beyond_ = take(found[static_cast<int>(found.size())]);
}

}  // namespace qelt
