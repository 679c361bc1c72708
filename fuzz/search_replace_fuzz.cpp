// Searches arbitrary records with an arbitrary parameter and commits a replacement for every hit.
// The first byte holds the option bits and the side replaced; then, one per line, the source
// pattern, the target pattern, the replacement and the records as "source<TAB>target<TAB>codes",
// each byte of the codes giving one style code whose offset may lie anywhere. Afterwards every
// code must lie inside its record's new target text and keep all its bits but the offset. In
// regular-expression mode each hit's match is found again at its offset and formatted with the
// replacement as a format.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "project/align_file.h"
#include "project/data_file.h"
#include "search/match_format.h"
#include "search/search_engine.h"
#include "textcore/utf8.h"

namespace {

std::string_view next_line(std::string_view& rest) {
    const std::size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    return line;
}

std::string_view next_field(std::string_view& line) {
    const std::size_t end = line.find('\t');
    const std::string_view field = line.substr(0, end);
    line = end == std::string_view::npos ? std::string_view() : line.substr(end + 1);
    return field;
}

qelt::TAG_CODE code_of(unsigned char byte, std::size_t position) {
    static constexpr qelt::TAG_CODE kinds[] = {qelt::TAG_BOLD, qelt::TAG_OBJECT, qelt::TAG_LINK,
                                               qelt::TAG_BOLD | qelt::TAG_CLOSING_BIT};
    const std::uint32_t offset = (static_cast<std::uint32_t>(byte) * 7 + position * 13) % 300;
    return qelt::tag_with_offset(qelt::tag_with_number(kinds[byte % 4] | qelt::TAG_VALID_BIT, byte % 5), offset);
}

std::vector<qelt::TAG_CODE> identities(std::vector<qelt::TAG_CODE> codes) {
    for (qelt::TAG_CODE& code : codes) code &= ~qelt::TAG_OFFSET_MASK;
    std::sort(codes.begin(), codes.end());
    return codes;
}

// The hit's match found again where it starts (the same match: a hit is a match of the same walk),
// none or a match inside the text one unit further, and the replacement formatted from it.
void check_match_at(const qelt::CSearchAndReplaceResults& results, bool source_mode, std::u16string_view text,
                    std::uint64_t offset, std::uint64_t length, std::u16string_view format) {
    const qelt::COMPILED_SEARCH_PARAMETER& parameter = *results.parameter();
    const std::optional<qelt::TEXT_REGEX>& expression =
        source_mode ? parameter.source_expression : parameter.target_expression;
    if (!expression || length == 0) return;
    qelt::TEXT_MATCH match;
    if (!qelt::find_match_at(*expression, text, offset, match).empty()) return;
    if (match.empty() || static_cast<std::uint64_t>(match[0].first - text.data()) != offset ||
        static_cast<std::uint64_t>(match[0].length()) != length)
        std::abort();
    qelt::format_ecmascript_replacement(text, match, format);
    if (!qelt::find_match_at(*expression, text, offset + 1, match).empty() || match.empty()) return;
    if (match[0].first < text.data() || match[0].second > text.data() + text.size()) std::abort();
    qelt::format_ecmascript_replacement(text, match, format);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t options = data[0];
    std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    auto parameter = std::make_unique<qelt::COMPILED_SEARCH_PARAMETER>();
    parameter->flags = options & 0x7;
    const bool source_mode = (options & 0x8) != 0;
    if (!parameter->set_source_pattern(qelt::utf8_to_wide_replacing(next_line(rest)))) return 0;
    if (!parameter->set_target_pattern(qelt::utf8_to_wide_replacing(next_line(rest)))) return 0;
    const std::u16string replacement = qelt::utf8_to_wide_replacing(next_line(rest));

    qelt::CDataFile file;
    qelt::CAlignFile pairs;
    while (!rest.empty() && file.records.size() < 32) {
        std::string_view line = next_line(rest);
        qelt::CTranslationRecord record;
        record.source = next_field(line);
        record.target = next_field(line);
        for (std::size_t i = 0; i < line.size() && i < 16; ++i)
            record.target_tags.push_back(code_of(static_cast<unsigned char>(line[i]), i));
        if (line.size() % 3 == 1) record.flags = qelt::RECORD_LOCKED;
        pairs.pairs.push_back({0, 0, 0, record.source, record.target, ""});
        file.records.push_back(std::move(record));
    }
    const std::vector<qelt::CTranslationRecord> before = file.records;

    qelt::CSearchAndReplaceDataFileProvider file_provider(file);
    qelt::CSearchAndReplaceAlignFileProvider pair_provider(pairs);
    qelt::CSearchAndReplaceContentProvider& provider =
        source_mode ? static_cast<qelt::CSearchAndReplaceContentProvider&>(pair_provider) : file_provider;
    qelt::CSearchAndReplaceResults results;
    results.run_search(provider, std::move(parameter));
    for (qelt::CMatchSegmentInfo& hit : results.hits()) {
        const std::uint64_t length = source_mode ? hit.source_length : hit.target_length;
        const std::uint64_t offset = source_mode ? hit.source_offset : hit.target_offset;
        const std::string text = source_mode ? provider.get_source_text(hit.record_index)
                                             : provider.get_target_text(hit.record_index);
        const std::u16string wide = qelt::utf8_to_wide_replacing(text);
        if (offset + length > wide.size()) std::abort();
        check_match_at(results, source_mode, wide, offset, length, replacement);
        hit.flags = qelt::HIT_REPLACEMENT_PENDING | (source_mode ? qelt::HIT_REPLACES_SOURCE : 0);
        hit.replacement = replacement;
    }
    results.commit_replacements();

    for (std::size_t i = 0; i < file.records.size(); ++i) {
        const qelt::CTranslationRecord& record = file.records[i];
        if (record.source != before[i].source) std::abort();
        if ((before[i].flags & qelt::RECORD_LOCKED) != 0 && record.target != before[i].target) std::abort();
        if (record.target_tags == before[i].target_tags) continue;
        for (const qelt::TAG_CODE code : record.target_tags)
            if (qelt::tag_offset(code) > record.target.size()) std::abort();
        // Codes inside replaced spans may go; none is made up.
        const std::vector<qelt::TAG_CODE> kept = identities(record.target_tags);
        const std::vector<qelt::TAG_CODE> had = identities(before[i].target_tags);
        if (!std::includes(had.begin(), had.end(), kept.begin(), kept.end())) std::abort();
    }
    return 0;
}
