#pragma once
// Rules of the regex dictionary built for tests, compiled as loading compiles them.

#include <string>

#include "dictionary/regex_rules.h"

namespace qelt::testing {

inline CRegexRuleTable::CRuleRecord make_rule(std::u16string pattern, std::u16string target, std::uint16_t flags = 0,
                                              std::string category = {}, std::string note = {}) {
    CRegexRuleTable::CRuleRecord result;
    result.flags = flags;
    result.pattern = std::move(pattern);
    result.target = std::move(target);
    result.category = std::move(category);
    result.note = std::move(note);
    result.compile();
    return result;
}

}  // namespace qelt::testing
