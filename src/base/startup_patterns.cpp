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

const TEXT_REGEX& server_address_pattern() {
    static const TEXT_REGEX pattern = [] {
        TEXT_REGEX compiled;
        compile_text_regex(uR"([0-9a-z.-]+(:[0-9]+)?)", compiled);
        return compiled;
    }();
    return pattern;
}

// The address is typed by the user: one the engine cannot read, such as one holding a lone
// surrogate, is as invalid as any other.
bool matches_server_address(std::u16string_view address) { return matches_whole_text(server_address_pattern(), address); }

}  // namespace qelt
