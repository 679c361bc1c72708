/*
 * Checks the tables that translate character codes of the Symbol, Webdings and Wingdings fonts to
 * Unicode code points. Two tests go over whole tables and check size, code range and distinct
 * values, which catches missing, stray or doubled entries. The last test pins single rows,
 * including codes and font names that must not be found. The tables are reached by font name first
 * and by code second.
 */
#include "preview/symbol_font_map.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>

namespace qelt {
namespace {

// Gives the same empty result for an unknown font and for a code the font lacks. Names are passed
// on unchanged, so the lookup tests exact spelling, case and spaces included.
std::optional<std::uint32_t> lookup(std::string_view font, std::uint16_t code) {
    const auto table = symbol_font_map().find(font);
    if (table == symbol_font_map().end()) return std::nullopt;
    const auto found = table->second.find(code);
    if (found == table->second.end()) return std::nullopt;
    return found->second;
}

TEST(SymbolFontMap, SymbolCoversItsCodesOnce) {
    const auto& symbol = symbol_font_map().at("Symbol");
    // The two allowed ranges, 0x20 to 0x7E and 0xA0 to 0xFE, hold 95 codes each. With 190 entries
    // and the range check below, every code in both ranges must be present.
    EXPECT_EQ(symbol.size(), 190u);
    std::set<std::uint32_t> values;
    int private_use = 0;
    for (const auto& [code, value] : symbol) {
        EXPECT_TRUE((code >= 0x20 && code <= 0x7E) || (code >= 0xA0 && code <= 0xFE)) << code;
        values.insert(value);
        if (value >= 0xE000 && value <= 0xF8FF) ++private_use;
    }
    // The single private use value is 0xF8FF at code 0xF0, which the last test pins.
    EXPECT_EQ(private_use, 1);
    // Three values occur twice, so 190 - 3 = 187. One such pair is 0xD2 and 0xE2, which both give
    // 0x00AE.
    EXPECT_EQ(values.size(), 187u);  // the serif and sans-serif forms of three signs meet
}

// The pictograph fonts hold every code of their range but 0x7F where the font has no glyph there,
// each character once; none is in the private use area, and only the space maps to itself.
TEST(SymbolFontMap, PictographFontsCoverTheirCodesOnce) {
    struct Case {
        const char* font;
        // Follows from the range: Webdings runs from 0x20 to 0xFF, which is 224 codes, less 0x7F
        // gives 223. Wingdings ends one code earlier but has 0x7F, so it also comes to 223. A
        // change to one of these fields usually needs a change to the others.
        std::size_t entries;
        std::uint16_t last;
        bool has_7f;
    };
    const Case cases[] = {
        {"Webdings", 223, 0xFF, false},
        {"Wingdings", 223, 0xFE, true},
        {"Wingdings 2", 217, 0xF9, false},
        {"Wingdings 3", 208, 0xF0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.font);
        const auto& table = symbol_font_map().at(c.font);
        EXPECT_EQ(table.size(), c.entries);
        std::set<std::uint32_t> values;
        // The counter is wider than a byte on purpose of the loop: with last at 0xFF, an 8-bit
        // counter would wrap to 0 and never end.
        for (std::uint16_t code = 0x20; code <= c.last; ++code)
            EXPECT_EQ(table.contains(code), code != 0x7F || c.has_7f) << code;
        for (const auto& [code, value] : table) {
            EXPECT_TRUE(code >= 0x20 && code <= c.last) << code;
            // Apart from the space, no value may lie at or below 0xFF, so a code left untranslated
            // would be caught here.
            EXPECT_TRUE(value == 0x20 || (value > 0xFF && value <= 0x1F8AD)) << code;
            EXPECT_FALSE(value >= 0xE000 && value <= 0xF8FF) << code;
            EXPECT_EQ(code == value, code == 0x20) << code;
            values.insert(value);
        }
        // As many distinct values as entries means that no two codes share a character, unlike in
        // the Symbol table.
        EXPECT_EQ(values.size(), table.size());
    }
}

TEST(SymbolFontMap, TellingRows) {
    struct Case {
        const char* font;
        std::uint16_t code;
        std::optional<std::uint32_t> value;
    };
    // Rows with nullopt mark the limits of the lookup. 0xF0B7 is not folded to 0xB7, "symbol" and
    // "Symbol " do not match "Symbol", and the codes just past the end of a pictograph font are
    // absent.
    const Case cases[] = {
        {"Symbol", 0x20, 0x20},          {"Symbol", 0x22, 0x2200},       {"Symbol", 0x27, 0x220D},
        {"Symbol", 0x41, 0x0391},        {"Symbol", 0x60, 0x203E},       {"Symbol", 0x61, 0x03B1},
        {"Symbol", 0xA0, 0x20AC},        {"Symbol", 0xB7, 0x2022},       {"Symbol", 0xD2, 0x00AE},
        {"Symbol", 0xE2, 0x00AE},        {"Symbol", 0xD3, 0x00A9},       {"Symbol", 0xE4, 0x2122},
        {"Symbol", 0xF0, 0xF8FF},        {"Symbol", 0xF1, 0x3009},       {"Symbol", 0xFE, 0x23AD},
        {"Symbol", 0x7F, std::nullopt},  {"Symbol", 0x80, std::nullopt}, {"Symbol", 0xF0B7, std::nullopt},
        {"symbol", 0x61, std::nullopt},  {"Symbol ", 0x61, std::nullopt},
        {"Webdings", 0x20, 0x20},        {"Webdings", 0x21, 0x1F577},    {"Webdings", 0xFF, 0x1F54A},
        {"Webdings", 0x3D, 0x23FA},      {"Webdings", 0x61, 0x2714},     {"Webdings", 0x7E, 0x1F5F2},
        {"Webdings", 0x7F, std::nullopt}, {"Webdings", 0x80, 0x1F6B9},
        {"Wingdings", 0x20, 0x20},       {"Wingdings", 0x21, 0x1F589},   {"Wingdings", 0x4A, 0x263A},
        {"Wingdings", 0x5E, 0x2648},     {"Wingdings", 0x69, 0x2653},    {"Wingdings", 0x7F, 0x25AF},
        {"Wingdings", 0xFC, 0x2713},     {"Wingdings", 0xFF, std::nullopt},
        // the bullets and check marks that documents use most
        {"Wingdings", 0x6C, 0x26AB},     {"Wingdings", 0x6E, 0x25FC},    {"Wingdings", 0x71, 0x2751},
        {"Wingdings", 0x76, 0x2756},     {"Wingdings", 0x77, 0x2B29},    {"Wingdings", 0x9F, 0x2022},
        {"Wingdings", 0xA7, 0x25AA},     {"Wingdings", 0xA8, 0x1F78E},   {"Wingdings", 0xD8, 0x2B9A},
        {"Wingdings", 0xFE, 0x1F5F9},
        {"Wingdings 2", 0x21, 0x1F58A},  {"Wingdings 2", 0x76, 0x2777},  {"Wingdings 2", 0xFA, std::nullopt},
        {"Wingdings 2", 0x4F, 0x1F5F4},  {"Wingdings 2", 0x50, 0x1F5F8}, {"Wingdings 2", 0x52, 0x2611},
        {"Wingdings 2", 0x54, 0x2612},   {"Wingdings 2", 0x97, 0x2981},  {"Wingdings 2", 0x98, 0x25CF},
        {"Wingdings 2", 0x7F, std::nullopt}, {"Wingdings 2", 0xF9, 0x2042},
        {"Wingdings 3", 0x21, 0x2B60},   {"Wingdings 3", 0xF0, 0x1F897}, {"Wingdings 3", 0xF1, std::nullopt},
        {"Wingdings 3", 0x7D, 0x1F782},  {"Wingdings 3", 0x84, 0x2BC8},  {"Wingdings 3", 0x7F, std::nullopt},
        {"Arial", 0x41, std::nullopt},
    };
    for (const Case& c : cases) {
        // The code appears in decimal in the trace, so a failure at 0x7F reads as 127.
        SCOPED_TRACE(std::string(c.font) + " " + std::to_string(c.code));
        EXPECT_EQ(lookup(c.font, c.code), c.value);
    }
    // The twelve zodiac signs lie in the same order in the font and in Unicode, so one offset
    // covers them: 0x69 - 0x5E = 11 and 0x2648 + 11 = 0x2653.
    for (std::uint16_t code = 0x5E; code <= 0x69; ++code)
        EXPECT_EQ(lookup("Wingdings", code), 0x2648u + (code - 0x5E));
}

}  // namespace
}  // namespace qelt
