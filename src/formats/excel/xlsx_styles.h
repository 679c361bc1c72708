#pragma once
// The CSS of a workbook's cell formats (fonts, borders, solid fills, alignment), of the run
// properties of rich text, and of the workbook's colours (RGB, the legacy indexed palette, theme
// colours with tint). Every value taken from the workbook is checked against what it may be
// (hex digits, numbers, known keywords) or written as an escaped CSS string, because the page
// it goes into holds the program's script bridge.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "office/excel/xlsx_workbook.h"

namespace qelt {

// The two palette entries that follow the desktop: 64 the button face, 65 the window, as RGB.
struct XLSX_SYSTEM_COLOURS {
    std::uint32_t button_face = 0xF0F0F0;
    std::uint32_t window = 0xFFFFFF;
};

// Set by the window layer from the desktop's colours; read whenever a page is made.
void set_xlsx_system_colours(const XLSX_SYSTEM_COLOURS& colours);
XLSX_SYSTEM_COLOURS xlsx_system_colours();

// CSS declarations by name; later ones of the same name replace earlier ones.
using CSS_DECLARATIONS = std::map<std::string, std::string>;

// "name:value;" for each declaration in name order.
std::string join_declarations(const CSS_DECLARATIONS& declarations);

// What colours resolve against: the workbook's theme and the palette's system entries.
struct XLSX_COLOUR_CONTEXT {
    const CXlsxWorkbook* workbook = nullptr;
    XLSX_SYSTEM_COLOURS system;
};

// "#rrggbb" of a colour element ("rgb", else "indexed" 0-65, else "theme" with its "tint"), or
// empty.
std::string get_colour_css(const XLSX_COLOUR_CONTEXT& context, const XML_NODE& colour);
// The six hex digits of theme colour `index` (0 "lt1" ... 11 "folHlink"), or none.
std::optional<std::string> get_theme_colour(const CXlsxWorkbook& workbook, std::int64_t index);
// The colour with its HSL lightness moved by the tint (-1 darker ... 1 lighter).
std::string apply_tint(std::string_view hex, double tint);

struct XLSX_FILL_COLOURS {
    std::string foreground;
    std::string background;
};
// The colours of a solid pattern fill, none for any other fill.
std::optional<XLSX_FILL_COLOURS> get_solid_fill_colours(const XLSX_COLOUR_CONTEXT& context, const XLSX_FILL& fill);

// Adds the CSS of one run-property or font child ("b", "i", "u", "sz", "color", "strike",
// "vertAlign"); other elements add nothing.
void apply_run_property_css(CSS_DECLARATIONS& declarations, const XLSX_COLOUR_CONTEXT& context, const XML_NODE& element);

// A font name as a CSS string, safe inside a style attribute and a style element.
std::string css_font_family(std::string_view name);

// The rules of a workbook's cell formats: ".xlsx td.cf<N>" for cell format N.
class CXlsxCssBuilder {
public:
    CXlsxCssBuilder(const CXlsxWorkbook& workbook, const XLSX_SYSTEM_COLOURS& system);

    // Fills the rules from the style sheet's cell formats.
    void build_cell_format_rules();
    // Each rule as "selector{\nname:value;...}\n", selectors in byte order.
    std::string write_css_rules() const;

    const XLSX_COLOUR_CONTEXT& colours() const { return colours_; }
    const std::map<std::string, CSS_DECLARATIONS>& rules() const { return rules_; }

private:
    CSS_DECLARATIONS cell_format_declarations(const XML_NODE& format) const;

    XLSX_COLOUR_CONTEXT colours_;
    std::map<std::string, CSS_DECLARATIONS> rules_;
};

}  // namespace qelt
