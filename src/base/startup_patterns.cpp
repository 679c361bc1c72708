#include "base/startup_patterns.h"

namespace qelt {

const boost::regex& template_tag_pattern() {
    static const boost::regex pattern(R"(\{\{([^}]+)\}\})", boost::regex::ECMAScript);
    return pattern;
}

const boost::regex& template_control_tag_pattern() {
    static const boost::regex pattern(R"(\{\{([!?/][^}]+)\}\})", boost::regex::ECMAScript);
    return pattern;
}

const std::set<std::string, std::less<>>& builtin_template_variables() {
    static const std::set<std::string, std::less<>> names = {
        "SourceLanguage",   "TargetLanguage",  "SourceLanguage:1",
        "TargetLanguage:1", "SourceSentence",  "TargetSentence",
        "SourceSelection",  "TargetSelection", "TermList",
    };
    return names;
}

const boost::wregex& server_address_pattern() {
    static const boost::wregex pattern(LR"([0-9a-z.-]+(:[0-9]+)?)", boost::regex::ECMAScript);
    return pattern;
}

bool matches_server_address(std::u16string_view address) {
    // The pattern is ASCII, so matching UTF-16 units one to one as wide characters is exact:
    // a surrogate unit can never match it.
    const std::wstring units(address.begin(), address.end());
    return boost::regex_match(units, server_address_pattern());
}

}  // namespace qelt
