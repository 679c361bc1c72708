#pragma once
// A language that splits sentences as another one does but holds the thread that splits one chosen
// text at a gate, so a test sees a sentence-splitting run midway without depending on the scheduler.

#include "testing/gate.h"
#include "text/language_support.h"

#include <string>
#include <string_view>
#include <vector>

namespace qelt::testing {

class CHeldLanguage final : public CLanguageSupport {
public:
    CHeldLanguage(const CLanguageSupport& rules, std::string held) : rules_(rules), held_(std::move(held)) {}

    // Opens `arrived` on reaching the held text, then waits for `release`; every text split is kept
    // in `split`, which the test reads once the run has returned.
    size_t split_sentences(std::vector<size_t>& starts, std::string_view text, bool at_line_breaks) const override {
        split.emplace_back(text);
        if (text == held_) {
            arrived.open();
            release.wait();
        }
        return rules_.split_sentences(starts, text, at_line_breaks);
    }

    mutable CGate arrived;
    mutable CGate release;
    mutable std::vector<std::string> split;

private:
    const CLanguageSupport& rules_;
    std::string held_;
};

}  // namespace qelt::testing
