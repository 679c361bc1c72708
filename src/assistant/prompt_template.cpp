#include "assistant/prompt_template.h"

#include "textcore/spacing.h"

#include <array>
#include <cstddef>
#include <vector>

namespace qelt {

namespace {

constexpr std::array<std::string_view, 9> prompt_variable_names = {
    "SourceLanguage",   "TargetLanguage", "SourceLanguage:1", "TargetLanguage:1", "SourceSentence",
    "TargetSentence",   "SourceSelection", "TargetSelection", "TermList",
};

// One "{{…}}" of the text: where it stands and what its braces hold, trimmed.
struct TEMPLATE_TAG {
    std::size_t offset = 0;
    std::size_t length = 0;
    std::string_view text;
};

// Finds the tags "{{x}}" where x is one or more characters other than '}', from left to right,
// each search going on after the previous tag, as a regular-expression search for
// "\{\{([^}]+)\}\}" would; `first_of` restricts the first character of x, which then needs one
// more character after it ("\{\{([!?/][^}]+)\}\}"). The closing brace
// that ends x is the first '}' after the opening braces, so one pointer that only moves forward
// serves every start and the scan stays linear even over runs of braces.
template <typename VISIT>
void scan_tags(std::string_view text, std::string_view first_of, VISIT&& visit) {
    std::size_t close = 0;
    std::size_t start = 0;
    while (start + 1 < text.size()) {
        if (text[start] != '{' || text[start + 1] != '{') {
            ++start;
            continue;
        }
        const std::size_t inner = start + 2;
        if (close < inner) close = text.find('}', inner);
        if (close == std::string_view::npos)
            return;
        const std::size_t shortest = first_of.empty() ? 1 : 2;
        const bool allowed = first_of.empty() || first_of.find(text[inner]) != std::string_view::npos;
        if (close < inner + shortest || !allowed || close + 1 >= text.size() || text[close + 1] != '}') {
            ++start;
            continue;
        }
        visit(TEMPLATE_TAG{start, close + 2 - start, trim_spaces(text.substr(inner, close - inner))});
        start = close + 2;
    }
}

// A section tag of a known variable: '?', '!' or '/' and the name.
struct SECTION_TAG {
    std::size_t offset = 0;
    std::size_t length = 0;
    char sigil = 0;
    std::string_view name;
};

std::vector<SECTION_TAG> find_section_tags(std::string_view text) {
    std::vector<SECTION_TAG> tags;
    scan_tags(text, "!?/", [&](const TEMPLATE_TAG& tag) {
        const std::string_view name = tag.text.substr(1);
        if (is_prompt_variable_name(name))
            tags.push_back({tag.offset, tag.length, tag.text.front(), name});
    });
    return tags;
}

// An open section: where its body starts in the output, and what decides whether it stays.
struct OPEN_SECTION {
    std::size_t body_start = 0;
    char sigil = 0;
    std::string_view name;
};

void close_section(std::string& output, const OPEN_SECTION& section, const TEMPLATE_VARIABLES& variables) {
    const bool keep = (section.sigil == '?') == has_prompt_value(variables, section.name);
    if (!keep)
        output.resize(section.body_start);
}

// Sections nest; a closing tag ends the innermost open section when it names that section and is
// dropped otherwise. Sections still open at the last tag end there, and the text after the last
// tag is always kept. The sections are held on a stack of their own rather than the call stack,
// and a dropped body is cut off the output, so depth costs neither stack nor copies.
std::string expand_sections(std::string_view text, const std::vector<SECTION_TAG>& tags,
                            const TEMPLATE_VARIABLES& variables) {
    std::string output;
    output.reserve(text.size());
    std::vector<OPEN_SECTION> open;
    std::size_t position = 0;
    for (const SECTION_TAG& tag : tags) {
        output.append(text.substr(position, tag.offset - position));
        position = tag.offset + tag.length;
        if (tag.sigil != '/') {
            open.push_back({output.size(), tag.sigil, tag.name});
            continue;
        }
        if (open.empty() || open.back().name != tag.name)
            continue;
        close_section(output, open.back(), variables);
        open.pop_back();
    }
    for (auto section = open.rbegin(); section != open.rend(); ++section)
        close_section(output, *section, variables);
    output.append(text.substr(position));
    return output;
}

std::string substitute_variables(std::string_view text, const TEMPLATE_VARIABLES& variables) {
    std::string output;
    output.reserve(text.size());
    std::size_t position = 0;
    scan_tags(text, {}, [&](const TEMPLATE_TAG& tag) {
        if (!is_prompt_variable_name(tag.text))
            return;
        output.append(text.substr(position, tag.offset - position));
        position = tag.offset + tag.length;
        if (const auto found = variables.find(tag.text); found != variables.end())
            output.append(found->second);
    });
    output.append(text.substr(position));
    return output;
}

}  // namespace

bool is_prompt_variable_name(std::string_view name) {
    for (const std::string_view known : prompt_variable_names) {
        if (known == name)
            return true;
    }
    return false;
}

bool has_prompt_value(const TEMPLATE_VARIABLES& variables, std::string_view name) {
    const auto found = variables.find(name);
    return found != variables.end() && !found->second.empty();
}

std::string expand_prompt_template(const TEMPLATE_VARIABLES& variables, std::string_view prompt_template) {
    const std::vector<SECTION_TAG> tags = find_section_tags(prompt_template);
    if (tags.empty())
        return std::string(trim_spaces(substitute_variables(prompt_template, variables)));
    const std::string sections = expand_sections(prompt_template, tags, variables);
    return std::string(trim_spaces(substitute_variables(sections, variables)));
}

}  // namespace qelt
