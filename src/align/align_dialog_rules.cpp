/*
 * Holds the decisions behind the alignment dialogs: option words, export presets, and the checks
 * on texts and files before an import. The checks return nothing on success and otherwise a
 * message, in most cases with the side it concerns. They stop at the first problem and look at the
 * source before the target, so if both are bad only the source is reported.
 */
#include "align/align_dialog_rules.h"

#include "align/alignment_run.h"
#include "project/text_file.h"
#include "text/bilingual_detection.h"

namespace qelt {

namespace {

// Only these four ASCII bytes count as blank; a full-width space, for example, counts as content.
bool is_trailing_blank(char c) {
    return c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

}  // namespace

std::uint32_t align_options_word(const ALIGN_RUN_OPTIONS& options) {
    return (options.use_dictionary ? ALIGN_USE_DICTIONARY : 0u) | (options.allow_merge ? ALIGN_ALLOW_MERGE : 0u);
}

ALIGN_EXPORT_OPTIONS file_export_options() {
    return {};
}

ALIGN_EXPORT_OPTIONS memory_export_options() {
    ALIGN_EXPORT_OPTIONS options;
    options.hide_order_option = true;
    return options;
}

// The result is a view into the caller's text and must not outlive it. "a \r\n" becomes "a", and a
// text of blanks alone becomes empty.
std::string_view trim_trailing_blanks(std::string_view text) {
    while (!text.empty() && is_trailing_blank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::optional<TEXT_REFUSAL> bilingual_texts_refusal(std::string_view source, std::string_view target) {
    if (trim_trailing_blanks(source).empty())
        return TEXT_REFUSAL{"原文没有内容。", TEXT_SIDE::source};
    if (trim_trailing_blanks(target).empty())
        return TEXT_REFUSAL{"译文没有内容。", TEXT_SIDE::target};
    return std::nullopt;
}

// load_text_file returns an empty string on success; its own message is replaced by a fixed one.
// When the target fails to load, source_text has already been passed to the loader, so callers
// should use the outputs only if nothing is returned.
std::optional<TEXT_REFUSAL> read_import_texts(const std::filesystem::path& source_path,
                                              const std::filesystem::path& target_path, std::string& source_text,
                                              std::string& target_text) {
    if (source_path.empty())
        return TEXT_REFUSAL{"未选择原文文件。", TEXT_SIDE::source};
    if (target_path.empty())
        return TEXT_REFUSAL{"未选择译文文件。", TEXT_SIDE::target};
    if (!load_text_file(source_text, source_path).empty())
        return TEXT_REFUSAL{"无法读取原文文件。", TEXT_SIDE::source};
    if (!load_text_file(target_text, target_path).empty())
        return TEXT_REFUSAL{"无法读取译文文件。", TEXT_SIDE::target};
    return std::nullopt;
}

std::optional<std::string_view> split_bilingual_import(std::string_view text, std::uint16_t source_language,
                                                       std::uint16_t target_language, std::string& source_text,
                                                       std::string& target_text) {
    // The outputs come first in this call and the text last, the reverse of this function's own
    // parameter order.
    if (!separate_bilingual_text(source_text, target_text, source_language, target_language, text))
        return "无法分拆原文和译文。";
    return std::nullopt;
}

}  // namespace qelt
