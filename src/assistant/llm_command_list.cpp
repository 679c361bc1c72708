/*
 * Converts a command to the values of the dialog's controls and back, and keeps the list those
 * commands are edited in. command_form unpacks flags into separate fields, and store_command_form
 * rebuilds them and cleans the texts, with the length field going through parse_min_source_length.
 * The list class adds choosing the first command shown and filtering what is saved.
 */
#include "assistant/llm_command_list.h"

#include "project/text_file.h"
#include "textcore/spacing.h"
#include "textcore/utf8.h"

#include <algorithm>
#include <utility>

namespace qelt {

namespace {

// The UTF-8 text is a temporary, so the trimmed part is copied out within the same expression.
std::string trimmed_utf8(std::u16string_view text) { return std::string(trim_spaces(wide_to_utf8_replacing(text))); }

}  // namespace

LLM_COMMAND_FORM blank_command_form() {
    LLM_COMMAND_FORM form;
    // Appended rather than assigned: g++ 12 sees a false overlap (-Wrestrict) in assigning a
    // literal to a string that is a member of a returned aggregate.
    form.min_length.push_back(u'0');
    return form;
}

LLM_COMMAND_FORM command_form(const llm::LLM_COMMAND& command) {
    LLM_COMMAND_FORM form;
    form.min_length_on = (command.flags & llm::LLM_CMD_MIN_SOURCE_LENGTH) != 0;
    const std::string length = std::to_string(command.min_source_length);
    // Decimal digits are ASCII, so widening them one by one gives correct UTF-16.
    form.min_length = std::u16string(length.begin(), length.end());
    form.skip_non_translatable = (command.flags & llm::LLM_CMD_SKIP_NON_TRANSLATABLE) != 0;
    // With both bits set neither case matches and the default applies; storing that form
    // afterwards clears both bits.
    switch (command.flags & (llm::LLM_CMD_ONLY_UNTRANSLATED | llm::LLM_CMD_ONLY_TRANSLATED)) {
    case llm::LLM_CMD_ONLY_UNTRANSLATED: form.target = TARGET_CONDITION::untranslated; break;
    case llm::LLM_CMD_ONLY_TRANSLATED: form.target = TARGET_CONDITION::translated; break;
    default: form.target = TARGET_CONDITION::none; break;
    }
    form.system_prompt = utf8_to_wide_replacing(command.system_prompt);
    form.chat_prompt = utf8_to_wide_replacing(command.chat_prompt);
    form.generate_translation = (command.flags & llm::LLM_CMD_GENERATE_TRANSLATION) != 0;
    form.match_pattern = utf8_to_wide_replacing(command.match_pattern);
    form.replacement = utf8_to_wide_replacing(command.replacement);
    return form;
}

void store_command_form(const LLM_COMMAND_FORM& form, llm::LLM_COMMAND& command) {
    std::uint32_t flags = 0;
    if (form.min_length_on)
        flags |= llm::LLM_CMD_MIN_SOURCE_LENGTH;
    if (form.skip_non_translatable)
        flags |= llm::LLM_CMD_SKIP_NON_TRANSLATABLE;
    if (form.target == TARGET_CONDITION::untranslated)
        flags |= llm::LLM_CMD_ONLY_UNTRANSLATED;
    else if (form.target == TARGET_CONDITION::translated)
        flags |= llm::LLM_CMD_ONLY_TRANSLATED;
    if (form.generate_translation)
        flags |= llm::LLM_CMD_GENERATE_TRANSLATION;
    command.flags = flags;
    // The number is stored even when its condition is off, so it is still there when the user
    // ticks the box again.
    command.min_source_length = parse_min_source_length(form.min_length);
    command.system_prompt = trimmed_utf8(form.system_prompt);
    command.chat_prompt = trimmed_utf8(form.chat_prompt);
    command.match_pattern = trimmed_utf8(form.match_pattern);
    command.replacement = trimmed_utf8(form.replacement);
}

std::uint16_t parse_min_source_length(std::u16string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t' || text[i] == u'\r' || text[i] == u'\n'))
        ++i;
    bool negative = false;
    // A plus sign is accepted and skipped, while a minus sign makes the result 0 whatever digits
    // follow.
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    // Read as an int: a number beyond its range counts as no number.
    constexpr std::uint64_t beyond_int = std::uint64_t{INT32_MAX} + 1;
    std::uint64_t value = 0;
    // Capping at 2147483648 after each digit keeps the multiplication from overflowing however
    // long the text is. The loop ends at the first non-digit, so "12ab" gives 12.
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        value = std::min<std::uint64_t>(value * 10 + (text[i] - u'0'), beyond_int);
    if (negative || value >= beyond_int)
        return 0;
    // "12345" is cut to 10000, which fits 16 bits, while "2147483648" has already returned 0
    // above.
    return static_cast<std::uint16_t>(std::min<std::uint64_t>(value, llm_min_source_length_limit));
}

CLLMCommandList::CLLMCommandList(std::vector<llm::LLM_COMMAND> commands, std::string_view initial)
    : CNamedCommandList(std::move(commands), llm_command_limit) {
    // The search uses the member because the parameter has already been moved into the base class.
    const auto found = std::find_if(commands_.begin(), commands_.end(),
                                    [&](const llm::LLM_COMMAND& command) { return command.name == initial; });
    // In an empty list index 0 is out of range, so select leaves no command shown.
    select(found == commands_.end() ? 0 : static_cast<int>(found - commands_.begin()));
}

std::vector<llm::LLM_COMMAND> CLLMCommandList::commands_to_save() const {
    std::vector<llm::LLM_COMMAND> kept;
    // Commands without a chat prompt are left out of this copy only; the working list keeps them
    // while it is edited.
    std::copy_if(commands_.begin(), commands_.end(), std::back_inserter(kept),
                 [](const llm::LLM_COMMAND& command) { return !command.chat_prompt.empty(); });
    return kept;
}

}  // namespace qelt
