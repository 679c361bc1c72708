/*
 * Turns a workbook cell into the text and CSS shown for it. format_cell_value takes the cell's
 * text, finds its style through the cache and passes both to the display function for the cell's
 * type, which rewrites the text and adds colour or right alignment. Text that can't be read as its
 * type stays as it was. The cache resolves a style index to a parsed number format once and shares
 * it among cells. ISO dates become day serials first, so that number formats can show them.
 */
#include "formats/excel/xlsx_cell_display.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "formats/excel/xlsx_format_tokens.h"
#include "formats/excel/xlsx_styles.h"
#include "office/startup_tables.h"
#include "office/excel/xlsx_cells.h"
#include "office/xml_text.h"

namespace qelt {

namespace {

constexpr std::string_view kRightAlign = "text-align: right;";

std::optional<std::string_view> attribute_view(const XML_NODE& element, std::string_view name) {
    const XML_ATTRIBUTE* attribute = first_xml_attribute(element, name);
    return attribute != nullptr ? std::optional(attribute->value) : std::nullopt;
}

// The "formatCode" of the workbook's "numFmt" with the id as written, else the built-in code.
std::string find_format_code(const CXlsxWorkbook& workbook, std::string_view id) {
    if (const XML_NODE_GROUP* formats = workbook.styles.find_item<XLSX_NUM_FMTS_ITEM>()) {
        for (const XML_NODE* format : formats->children) {
            // Ids are compared as text and the first match decides: if it has no formatCode the
            // result is empty, and the built-in codes are not consulted.
            if (format->name != "numFmt" || attribute_view(*format, "numFmtId") != id)
                continue;
            const std::optional<std::string_view> code = attribute_view(*format, "formatCode");
            return code ? decode_xml_string(*code, true) : std::string();
        }
    }
    const std::optional<std::uint32_t> number = parse_style_index(id);
    if (!number || *number > static_cast<std::uint32_t>(INT32_MAX))
        return {};
    return std::string(find_builtin_number_format(static_cast<std::int32_t>(*number)));
}

std::optional<double> read_number(std::string_view text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text has to be one finite number: "12abc" is only partly read, and "inf" or "nan",
    // which from_chars accepts, fail the last test.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::string color_declaration(const NUMBER_FORMAT_SECTION& section) {
    return section.color ? "color: " + *section.color + ";" : std::string();
}

// Shows the number through the section, with the section's colour; false leaves the display.
bool show_number(XLSX_CELL_DISPLAY& display, double x, const NUMBER_FORMAT_SECTION* section) {
    if (section == nullptr)
        return false;
    std::optional<std::string> text = format_number_by_section(x, *section);
    if (!text)
        return false;
    display.text = std::move(*text);
    display.css = color_declaration(*section);
    return true;
}

const NUMBER_FORMAT_SECTION* first_section_of_kind(const CXlsxNumberFormat& format, std::uint32_t kind) {
    for (const NUMBER_FORMAT_SECTION& section : format.sections)
        if (section.kind == kind)
            return &section;
    return nullptr;
}

// Days from 1 January 1970 of a proleptic Gregorian date.
std::int64_t days_from_civil(std::int64_t year, unsigned month, unsigned day) {
    // Years are counted from March, which puts the leap day at the end. For 1 January 1970 the
    // year becomes 1969, giving era 4, year_of_era 369, day_of_year 306 and day_of_era 135080; 4 *
    // 146097 + 135080 - 719468 is 0.
    year -= month <= 2;
    // Subtracting 399 makes the division round down for negative years: -1 gives era -1, not 0.
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto year_of_era = static_cast<unsigned>(year - era * 400);
    const unsigned day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
    return era * 146097 + static_cast<std::int64_t>(day_of_era) - 719468;
}

// Takes exactly count digits; at moves only on success, while value may hold a partial number
// after a failure.
bool read_digits(std::string_view text, std::size_t& at, std::size_t count, unsigned& value) {
    if (at + count > text.size())
        return false;
    value = 0;
    for (std::size_t k = 0; k < count; ++k) {
        const char c = text[at + k];
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    at += count;
    return true;
}

bool read_separator(std::string_view text, std::size_t& at, char separator) {
    if (at >= text.size() || text[at] != separator)
        return false;
    ++at;
    return true;
}

void display_number(XLSX_CELL_DISPLAY& display, const CXlsxFormatCache::STYLE_FORMAT& style) {
    const std::optional<double> x = read_number(display.text);
    if (!x)
        return;
    if (style.format == nullptr) {
        char text[32];
        // %g keeps six significant digits, so 1234567 shows as 1.23457e+06.
        std::snprintf(text, sizeof text, "%g", *x);
        display.text = text;
    } else {
        show_number(display, *x, style.format->select_section(*x));
    }
    // Applies even if no section could show the number. A code starting with "@" formats the cell
    // as text, so it gets no right alignment.
    if (style.right_align && (style.format == nullptr || !style.format->code.starts_with('@')))
        display.css += kRightAlign;
}

void display_boolean(XLSX_CELL_DISPLAY& display, const CXlsxFormatCache::STYLE_FORMAT& style) {
    long long value = 0;
    const std::string_view text = display.text;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return;
    // Any nonzero integer counts as true; other text, such as "yes", has already been left as
    // stored.
    display.text = value != 0 ? "TRUE" : "FALSE";
    if (style.right_align)
        display.css = kRightAlign;
}

void display_date(XLSX_CELL_DISPLAY& display, const CXlsxFormatCache::STYLE_FORMAT& style) {
    const std::optional<double> serial = parse_iso_date_time(display.text);
    if (!serial)
        return;
    if (style.format != nullptr) {
        const NUMBER_FORMAT_SECTION* section = first_section_of_kind(*style.format, FORMAT_DATE_TIME);
        // A date section is preferred and an elapsed-time one is the fallback; with neither, the
        // ISO text stays but can still be right-aligned.
        show_number(display, *serial, section != nullptr ? section : first_section_of_kind(*style.format, FORMAT_ELAPSED_TIME));
    }
    if (style.right_align)
        display.css += kRightAlign;
}

void display_text(XLSX_CELL_DISPLAY& display, const CXlsxFormatCache::STYLE_FORMAT& style) {
    const NUMBER_FORMAT_SECTION* section = style.format != nullptr ? style.format->text_section() : nullptr;
    if (section == nullptr)
        return;
    display.text = format_text_by_section(display.text, section->tokens);
    display.css = color_declaration(*section);
}

}  // namespace

// Results are keyed by style index alone, so a cache must serve one workbook only. Indexes out of
// range or without a usable format are remembered too.
const CXlsxFormatCache::STYLE_FORMAT& CXlsxFormatCache::style_format(const CXlsxWorkbook& workbook,
                                                                    std::uint32_t style_index) {
    if (const auto found = styles_.find(style_index); found != styles_.end())
        return found->second;
    STYLE_FORMAT style;
    const XLSX_CELL_XFS* formats = workbook.styles.find_item<XLSX_CELL_XFS_ITEM>();
    if (formats != nullptr && style_index < formats->formats.size()) {
        const XML_NODE& entry = *formats->formats[style_index].node;
        if (const XML_NODE* alignment = find_xml_child(entry, "alignment")) {
            const std::optional<std::string_view> horizontal = attribute_view(*alignment, "horizontal");
            // A missing or "general" horizontal value leaves the side to the kind of content; a
            // stated one such as "center" turns the flag off.
            style.right_align = !horizontal || *horizontal == "general";
        }
        const std::optional<std::string_view> id = attribute_view(entry, "numFmtId");
        const std::string code = id ? find_format_code(workbook, *id) : std::string();
        if (!code.empty() && !format_tokens::equals_ignoring_case(code, "general")) {
            // Parsed in place because style.format points into formats_, whose elements must
            // therefore not move as others are added. An invalid code is dropped again and the
            // style stays without a format.
            CXlsxNumberFormat& format = formats_.emplace_back(code);
            if (format.valid)
                style.format = &format;
            else
                formats_.pop_back();
        }
    }
    return styles_.emplace(style_index, style).first->second;
}

// Accepts YYYY-MM-DD, optionally with Thh:mm, seconds, a fraction and Z, and counts days from 30
// December 1899 with the time as a fraction of a day. "1900-03-01T12:00:00Z" gives 61 + 43200 /
// 86400 = 61.5.
std::optional<double> parse_iso_date_time(std::string_view text) {
    std::size_t at = 0;
    unsigned year = 0, month = 0, day = 0;
    if (!read_digits(text, at, 4, year) || !read_separator(text, at, '-') || !read_digits(text, at, 2, month) ||
        !read_separator(text, at, '-') || !read_digits(text, at, 2, day) || month < 1 || month > 12 || day < 1 ||
        day > 31)
        return std::nullopt;
    double serial = static_cast<double>(days_from_civil(year, month, day) - days_from_civil(1899, 12, 30));
    if (at == text.size())
        return serial;
    unsigned hours = 0, minutes = 0, seconds = 0;
    if (!read_separator(text, at, 'T') || !read_digits(text, at, 2, hours) || !read_separator(text, at, ':') ||
        !read_digits(text, at, 2, minutes) || hours > 24 || minutes > 59)
        return std::nullopt;
    double fraction = 0;
    if (read_separator(text, at, ':')) {
        if (!read_digits(text, at, 2, seconds) || seconds > 60)
            return std::nullopt;
        if (read_separator(text, at, '.')) {
            double scale = 0.1;
            for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at, scale /= 10)
                fraction += (text[at] - '0') * scale;
        }
    }
    // The result is ignored because Z is optional; another zone, such as "+01:00", is left over
    // and makes the check below refuse the text.
    read_separator(text, at, 'Z');
    if (at != text.size())
        return std::nullopt;
    return serial + (hours * 3600.0 + minutes * 60.0 + seconds + fraction) / 86400;
}

XLSX_CELL_DISPLAY format_cell_value(const CXlsxWorkbook& workbook, CXlsxFormatCache& cache, const XLSX_CELL& cell) {
    static const CXlsxFormatCache::STYLE_FORMAT no_style;
    const std::optional<std::uint32_t> style_index = cell.style_index();
    const CXlsxFormatCache::STYLE_FORMAT& style = style_index ? cache.style_format(workbook, *style_index) : no_style;
    XLSX_CELL_DISPLAY display{get_cell_text(workbook, cell), {}};
    // A blank cell stays blank whatever its format, and an inline string is shown without colour
    // or alignment.
    if (cell.type == XLSX_CELL_TYPE::inline_string || display.text.empty())
        return display;
    switch (cell.type) {
    case XLSX_CELL_TYPE::text:
    case XLSX_CELL_TYPE::shared_string: display_text(display, style); break;
    case XLSX_CELL_TYPE::number: display_number(display, style); break;
    case XLSX_CELL_TYPE::boolean: display_boolean(display, style); break;
    case XLSX_CELL_TYPE::date: display_date(display, style); break;
    default: break;
    }
    return display;
}

}  // namespace qelt
