#pragma once
// How the parameter grids of the engine pages read what the user typed into a value cell, and
// which parameters hold secrets (keys and passwords) that are never shown.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace qelt {

// A whole-number parameter: the number at the start of the text (blanks, a sign, digits; "12abc"
// reads 12); none without one, beyond 32 bits or outside 1..100.
std::optional<std::int32_t> parse_whole_parameter(std::u16string_view text);
// A decimal parameter: the number at the start of the text; none without one, when out of range
// or outside -100 < x <= 100.
std::optional<float> parse_decimal_parameter(std::u16string_view text);
// Two digits after the point: -99.5 shows "-99.50".
std::u16string format_decimal_parameter(float value);
// A text parameter: the typed text in UTF-8 without blanks at either end.
std::string trim_text_parameter(std::u16string_view text);

// A secret is shown as this and edited in a password field that starts empty; an edit left empty
// keeps the stored value.
inline constexpr std::u16string_view masked_secret = u"******";
// What an edit of a secret stores: none (the old value stays) for an empty edit.
std::optional<std::string> secret_edit_value(std::u16string_view text);

// One row of an engine's parameter grid: what the page copied from the engine and hands back.
struct PARAMETER_ROW {
    std::string name;
    std::variant<std::string, std::int32_t, float> value;
    bool secret = false;
    // Offered in a drop-down list; typing is then ignored.
    std::vector<std::u16string> choices;
    bool operator==(const PARAMETER_ROW&) const = default;
};

// A text row is a secret when its engine's definition made it one (base/secret_parameters.h).
bool is_secret_row(const PARAMETER_ROW& row);
// The value cell: a secret shows the mask and loads an empty editor.
std::u16string parameter_text(const PARAMETER_ROW& row, bool for_display);
// Stores an edit of the value; true when the edit was taken (a number in range is taken even when
// it equals the old one; a text only when it differs; an empty secret edit is not).
bool set_parameter_text(PARAMETER_ROW& row, std::u16string_view text);

// The folder a browse dialog starts in for a path: the text up to its last "/" or "\" with the
// separators before it dropped; a root alone stays whole; empty without a separator.
std::u16string browse_start_folder(std::u16string_view path);

}  // namespace qelt
