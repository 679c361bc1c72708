#pragma once
// The engine behind TEXT_REGEX and TEXT_MATCH, for the code that runs it: regex_text.cpp, and
// tests that check its walks against the engine's own searches.

#include <boost/regex/icu.hpp>

#include "textcore/regex_text.h"

namespace qelt {

struct TEXT_REGEX::ENGINE {
    boost::u32regex expression;
};

template <typename ENGINE_MATCH>
void TEXT_MATCH::assign(const ENGINE_MATCH& found) {
    const auto take = [](const auto& group) { return TEXT_SUBMATCH{group.first, group.second, group.matched}; };
    base_ = found.base();
    groups_.clear();
    for (std::size_t group = 0; group < found.size(); ++group) groups_.push_back(take(found[static_cast<int>(group)]));
    prefix_ = found.empty() ? TEXT_SUBMATCH() : take(found.prefix());
    suffix_ = found.empty() ? TEXT_SUBMATCH() : take(found.suffix());
    beyond_ = found.empty() ? TEXT_SUBMATCH() : take(found[static_cast<int>(found.size())]);
}

}  // namespace qelt
