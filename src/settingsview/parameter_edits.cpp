/*
 * Converts between the text of a value cell and the typed value in a PARAMETER_ROW.
 * set_parameter_text picks the parser by the type the row already holds, so an edit never changes
 * that type, and a refused edit leaves the row untouched. parameter_text goes the other way and
 * keeps secrets out of both the display and the editor. browse_start_folder stands apart and works
 * on path text alone, without looking at the disk.
 */
#include "settingsview/parameter_edits.h"

#include "base/settings_store.h"
#include "project/text_file.h"
#include "textcore/spacing.h"
#include "textcore/utf8.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace qelt {

std::optional<std::int32_t> parse_whole_parameter(std::u16string_view text) {
    const std::optional<std::int32_t> number = parse_leading_int32(wide_to_utf8(text));
    if (!number || *number < 1 || *number > 100)
        return std::nullopt;
    return number;
}

std::optional<float> parse_decimal_parameter(std::u16string_view text) {
    const std::string utf8 = wide_to_utf8(text);
    std::size_t at = 0;
    while (at < utf8.size() && std::isspace(static_cast<unsigned char>(utf8[at])))
        ++at;
    // from_chars takes no plus sign; the standard conversions do.
    if (at + 1 < utf8.size() && utf8[at] == '+' && utf8[at + 1] != '-')
        ++at;
    float value = 0;
    const char* first = utf8.data() + at;
    const auto [end, error] = std::from_chars(first, utf8.data() + utf8.size(), value);
    if (error != std::errc{} || end == first || !std::isfinite(value))
        return std::nullopt;
    // The lower limit is exclusive: -100 is refused while 100 is taken.
    if (!(value > -100.0f && value <= 100.0f))
        return std::nullopt;
    return value;
}

std::u16string format_decimal_parameter(float value) {
    // The largest float has 39 whole digits; with sign, point and two decimals that is 43
    // characters, so 64 hold any finite value.
    std::array<char, 64> buffer{};
    const auto [end, error] =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, 2);
    if (error != std::errc{})
        return {};
    return utf8_view_to_wide(std::string_view(buffer.data(), static_cast<std::size_t>(end - buffer.data())));
}

std::string trim_text_parameter(std::u16string_view text) {
    return std::string(trim_spaces(wide_to_utf8(text)));
}

std::optional<std::string> secret_edit_value(std::u16string_view text) {
    std::string value = trim_text_parameter(text);
    if (value.empty())
        return std::nullopt;
    return value;
}

bool is_secret_row(const PARAMETER_ROW& row) {
    return std::holds_alternative<std::string>(row.value) && row.secret;
}

std::u16string parameter_text(const PARAMETER_ROW& row, bool for_display) {
    // This has to come before the plain text case, which would return the stored secret.
    if (is_secret_row(row))
        return for_display && !std::get<std::string>(row.value).empty() ? std::u16string(masked_secret) : u"";
    if (const auto* text = std::get_if<std::string>(&row.value))
        return utf8_to_wide_replacing(*text);
    if (const auto* number = std::get_if<std::int32_t>(&row.value))
        return utf8_view_to_wide(std::to_string(*number));
    return format_decimal_parameter(std::get<float>(row.value));
}

bool set_parameter_text(PARAMETER_ROW& row, std::u16string_view text) {
    if (auto* number = std::get_if<std::int32_t>(&row.value)) {
        const std::optional<std::int32_t> parsed = parse_whole_parameter(text);
        if (parsed)
            *number = *parsed;
        return parsed.has_value();
    }
    if (auto* decimal = std::get_if<float>(&row.value)) {
        const std::optional<float> parsed = parse_decimal_parameter(text);
        if (parsed)
            *decimal = *parsed;
        return parsed.has_value();
    }
    std::string& stored = std::get<std::string>(row.value);
    // Blanks alone clear an ordinary text, but for a secret they give none and the stored value
    // stays.
    std::optional<std::string> edited = is_secret_row(row) ? secret_edit_value(text) : trim_text_parameter(text);
    if (!edited || *edited == stored)
        return false;
    stored = std::move(*edited);
    return true;
}

std::u16string browse_start_folder(std::u16string_view path) {
    const std::size_t last = path.find_last_of(u"/\\");
    if (last == std::u16string_view::npos)
        return {};
    // For "/home//a.model" last is 6 and end steps back to 5, giving "/home". With "/a.model" end
    // is 0, and the single separator is returned.
    std::size_t end = last;
    while (end > 0 && (path[end - 1] == u'/' || path[end - 1] == u'\\'))
        --end;
    if (end == 0)
        return std::u16string(path.substr(0, 1));
    return std::u16string(path.substr(0, end));
}

}  // namespace qelt
