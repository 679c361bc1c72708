/*
 * Swaps characters for their full-width or half-width counterparts, one UTF-16 unit for one, and
 * keeps tag offsets pointing at the same characters. `convert_target_widths` runs
 * `convert_text_width` on each non-empty target; that converts a UTF-16 copy and then rebuilds the
 * UTF-8 text piece by piece between tag positions. Punctuation conversion is a separate path: it
 * works token by token with its own ASCII map and takes no tags.
 */
#include "text/width_conversion.h"

#include "textcore/character_tables.h"
#include "textcore/punctuation_tables.h"
#include "textcore/tokenizer.h"
#include "textcore/utf8.h"

#include <algorithm>

namespace qelt {

namespace {

// Distance from an ASCII mark to its full-width form: 0x21 + 0xFEE0 = 0xFF01.
constexpr char16_t fullwidth_offset = 0xFEE0;

WIDTH_CLASS width_class_of(char16_t unit) {
    const uint32_t flags = char_flags[unit];
    if (flags & CHAR_DIGIT)
        return WIDTH_DIGITS;
    if (flags & (CHAR_UPPER | CHAR_LOWER))
        return WIDTH_LETTERS;
    // Whatever is neither a digit nor a cased letter lands here, ideographs included; such units
    // stay as they are unless the symbol map lists them.
    return WIDTH_SYMBOLS;
}

template <typename MapOf>
bool convert_units(std::u16string& text, WIDTH_CLASS_MASK mask, MapOf map_of) {
    bool replaced = false;
    for (char16_t& unit : text) {
        const WIDTH_CLASS width_class = width_class_of(unit);
        // The mask has one bit per class, so mask 5 (1 + 4) converts digits and symbols and passes
        // over letters.
        if (!(mask & (1u << width_class)))
            continue;
        const auto& map = map_of(width_class);
        const auto found = map.find(unit);
        if (found == map.end())
            continue;
        unit = found->second;
        replaced = true;
    }
    return replaced;
}

// A punctuation token in full-width form, or false when no unit of it is in the map.
bool fullwidth_punctuation_token(std::string_view token, std::string& converted) {
    const auto& map = fullwidth_punctuation_map();
    std::u16string wide = utf8_view_to_wide(token);
    bool changed = false;
    for (char16_t& unit : wide) {
        const auto found = map.find(unit);
        if (found == map.end())
            continue;
        unit = found->second;
        changed = true;
    }
    if (changed)
        converted = wide_to_utf8(wide);
    return changed;
}

bool convert_wide(std::u16string& text, bool to_full, WIDTH_CLASS_MASK mask) {
    return to_full ? to_fullwidth(text, mask) : to_halfwidth(text, mask);
}

// Tags by the UTF-16 position of their offset in the original text, positions ascending, tags
// of one position in list order.
std::map<size_t, std::vector<uint32_t>> group_tags_by_position(const std::string& text,
                                                               const std::vector<uint32_t>& tags) {
    std::map<size_t, std::vector<uint32_t>> groups;
    // SIZE_MAX cannot equal an offset cut to the text size, so the first tag is measured;
    // following tags with the same offset reuse its position.
    size_t last_offset = SIZE_MAX, position = 0;
    for (uint32_t tag : tags) {
        // An offset past the end (which processors do not produce) stays at the end.
        const size_t offset = std::min<size_t>(tag & TAG_OFFSET_MASK, text.size());
        if (offset != last_offset)
            position = utf8_prefix_utf16_length(text.data(), offset);
        last_offset = offset;
        groups[position].push_back(tag);
    }
    return groups;
}

}  // namespace

bool to_halfwidth(std::u16string& text, WIDTH_CLASS_MASK mask) {
    const CWidthConversionTables& tables = width_conversion_tables();
    return convert_units(text, mask, [&](WIDTH_CLASS c) -> const auto& { return tables.full_to_half(c); });
}

bool to_fullwidth(std::u16string& text, WIDTH_CLASS_MASK mask) {
    const CWidthConversionTables& tables = width_conversion_tables();
    return convert_units(text, mask, [&](WIDTH_CLASS c) -> const auto& { return tables.half_to_full(c); });
}

WIDTH_CONVERSION convert_text_width(std::string& text, std::vector<uint32_t>& tags, bool to_full,
                                    WIDTH_CLASS_MASK mask) {
    std::u16string wide = utf8_view_to_wide(text);
    std::u16string converted = wide;
    if (!convert_wide(converted, to_full, mask))
        return WIDTH_CONVERSION::unchanged;
    // Converting there and back must give the same bytes, or the rebuilt text would lose
    // something. The test comes after the conversion, so a text with nothing to convert counts as
    // unchanged even when it is malformed.
    if (wide_to_utf8(wide) != text)
        return WIDTH_CONVERSION::skipped;
    if (tags.empty()) {
        text = wide_to_utf8(converted);
        return WIDTH_CONVERSION::changed;
    }

    std::string rebuilt;
    std::vector<uint32_t> moved;
    moved.reserve(tags.size());
    size_t previous = 0;
    // Units are replaced one for one, so a position in the original is valid in `converted` too.
    // The groups come in ascending order, which lets each step append only the piece since the
    // previous tag. With "A1" turned full-width and a tag at offset 1, the piece before the tag
    // becomes three bytes and the tag moves to offset 3.
    for (const auto& [position, group] : group_tags_by_position(text, tags)) {
        const size_t end = std::min(position, converted.size());
        rebuilt += wide_to_utf8(std::u16string_view(converted).substr(previous, end - previous));
        previous = end;
        // A larger offset would spill into the tag's upper bits. Only offsets at tags matter, so
        // text after the last tag may run past the limit.
        if (rebuilt.size() > TAG_OFFSET_MASK)
            return WIDTH_CONVERSION::skipped;
        for (uint32_t tag : group)
            moved.push_back((tag & ~TAG_OFFSET_MASK) | uint32_t(rebuilt.size()));
    }
    rebuilt += wide_to_utf8(std::u16string_view(converted).substr(previous));
    // Both results are stored only here, so a skip in the loop above leaves text and tags as they
    // were.
    text = std::move(rebuilt);
    tags = std::move(moved);
    return WIDTH_CONVERSION::changed;
}

WIDTH_CONVERSION_COUNTS convert_target_widths(std::span<const WIDTH_CONVERSION_TARGET> targets, bool to_full,
                                              WIDTH_CLASS_MASK mask) {
    WIDTH_CONVERSION_COUNTS counts;
    if (mask == 0)
        return counts;
    for (const WIDTH_CONVERSION_TARGET& target : targets) {
        if (target.text->empty())
            continue;
        switch (convert_text_width(*target.text, *target.tags, to_full, mask)) {
        case WIDTH_CONVERSION::changed: ++counts.changed; break;
        case WIDTH_CONVERSION::skipped: ++counts.skipped; break;
        case WIDTH_CONVERSION::unchanged: break;
        }
    }
    return counts;
}

std::string width_conversion_skipped_message(size_t skipped) {
    return "有 " + std::to_string(skipped) + " 个句段转换后过长或含有无法识别的字符，未作转换。";
}

const std::map<char16_t, char16_t>& fullwidth_punctuation_map() {
    // Built on the first call and shared afterwards. Of the 94 characters in the range, 10 digits
    // and 52 letters drop out, leaving 32 entries.
    static const std::map<char16_t, char16_t> map = [] {
        std::map<char16_t, char16_t> built;
        for (char16_t c = 0x21; c <= 0x7E; ++c) {
            const bool digit = c >= u'0' && c <= u'9';
            const bool letter = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
            if (!digit && !letter)
                built.emplace(c, char16_t(c + fullwidth_offset));
        }
        return built;
    }();
    return map;
}

bool convert_punctuation_to_fullwidth(std::string& text) {
    std::vector<std::string_view> tokens;
    std::vector<TOKEN_KIND> kinds;
    // The tokens are views into `text`, so `text` must not change until the loop is done. The
    // result is the tokens joined in order, which relies on them covering every byte, spaces
    // included.
    if (tokenize(text, tokens, kinds, false) == 0)
        return false;
    std::string rebuilt, converted;
    bool changed = false;
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (token_kind_number(kinds[i]) == TOKEN_PUNCT && fullwidth_punctuation_token(tokens[i], converted)) {
            rebuilt += converted;
            changed = true;
        } else {
            rebuilt += tokens[i];
        }
    }
    if (changed)
        text = std::move(rebuilt);
    return changed;
}

}  // namespace qelt
