/*
 * Builds the cells by resetting the builder's body, appending the sentence as runs with bold
 * switched around the matched one, and writing the finished document to the caller's `out`, which
 * is also what is returned. The builder's body is shared between calls, so one cell must be
 * finished before the next is begun.
 */
#include "wordtools/match_cells.h"

#include <algorithm>

namespace qelt {

const std::string& build_word_match_cell(CRtfBuilder& builder, std::u16string_view text, std::uint64_t offset,
                                         std::uint64_t length, std::string& out) {
    builder.reset_body();
    builder.set_bold(false);
    append_rtf_color(builder, 0);
    // Clamping by subtraction avoids adding offset and length, which could wrap: for 10 units,
    // offset 8 and length 5 give 8 to 10, and offset 12 gives an empty span at 10.
    const std::uint64_t start = std::min<std::uint64_t>(offset, text.size());
    const std::uint64_t end = start + std::min<std::uint64_t>(length, text.size() - start);
    if (start > 0) append_rtf_text(builder, text.substr(0, start));
    builder.set_bold(true);
    append_rtf_text(builder, text.substr(start, end - start));
    if (end < text.size()) {
        builder.set_bold(false);
        append_rtf_text(builder, text.substr(end));
    }
    build_rtf_cell_text(builder, out);
    return out;
}

const std::string& build_phrase_match_cell(CRtfBuilder& builder, std::string_view text, std::uint64_t start,
                                           std::uint64_t length, std::string& out) {
    builder.reset_body();
    append_rtf_color(builder, 0);
    std::string_view before = text;
    std::string_view span;
    std::string_view after;
    // Without a usable span `before` keeps the whole text; the check on start also keeps substr
    // from throwing.
    if (length > 0 && start < text.size()) {
        before = text.substr(0, start);
        span = text.substr(start, std::min<std::uint64_t>(length, text.size() - start));
        after = text.substr(start + span.size());
    }
    builder.append_text(before);
    builder.set_bold(true);
    builder.append_text(span);
    if (!after.empty()) {
        builder.set_bold(false);
        builder.append_text(after);
    }
    build_rtf_cell_text(builder, out);
    return out;
}

const std::string& build_plain_cell(CRtfBuilder& builder, std::u16string_view text, std::string& out) {
    builder.reset_body();
    append_rtf_color(builder, 0);
    append_rtf_text(builder, text);
    build_rtf_cell_text(builder, out);
    return out;
}

}  // namespace qelt
