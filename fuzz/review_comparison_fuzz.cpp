// Compares arbitrary styled texts with arbitrary suggestions: the first half of the input gives
// the translation's characters and styles in pairs, the rest is the suggestion. Every mark lies
// inside its own text, starts on no tag character and has an indicator of the comparison.

#include "editor/review_comparison.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void check(bool holds) {
    if (!holds) std::abort();
}

void check_marks(const qelt::DIFF_MARKS& marks, std::size_t length) {
    for (const auto& [indicator, ranges] : marks) {
        check(indicator == qelt::DIFF_CHANGED_INDICATOR || indicator == qelt::DIFF_ONE_SIDE_INDICATOR);
        for (const auto& [start, end] : ranges) check(0 <= start && start < end && static_cast<std::size_t>(end) <= length);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::size_t split = size / 2 & ~std::size_t{1};
    qelt::STYLED_TEXT target;
    for (std::size_t i = 0; i + 1 < split; i += 2) target.push_back({static_cast<char>(data[i]), data[i + 1]});
    const std::string_view suggestion(reinterpret_cast<const char*>(data) + split, size - split);
    const qelt::DIFF_RESULT result = qelt::compare_with_suggestion(target, suggestion);
    check_marks(result.target, target.size());
    check_marks(result.suggestion, suggestion.size());
    for (const auto& [indicator, ranges] : result.target)
        for (const auto& [start, end] : ranges) check((target[static_cast<std::size_t>(start)].style & qelt::STYLE_TAG_BIT) == 0);
    qelt::CSuggestionComparison cached;
    check(cached.compare(target, suggestion) == result);
    check(cached.compare(target, suggestion) == result && cached.computed() == 1);
    return 0;
}
