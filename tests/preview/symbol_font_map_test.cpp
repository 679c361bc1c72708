#include "preview/symbol_font_map.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>

namespace qelt {
namespace {

std::optional<std::uint32_t> lookup(std::string_view font, std::uint16_t code) {
    const auto table = symbol_font_map().find(font);
    if (table == symbol_font_map().end()) return std::nullopt;
    const auto found = table->second.find(code);
    if (found == table->second.end()) return std::nullopt;
    return found->second;
}

TEST(SymbolFontMap, SymbolCoversItsCodesOnce) {
    const auto& symbol = symbol_font_map().at("Symbol");
    EXPECT_EQ(symbol.size(), 190u);
    std::set<std::uint32_t> values;
    int private_use = 0;
    for (const auto& [code, value] : symbol) {
        EXPECT_TRUE((code >= 0x20 && code <= 0x7E) || (code >= 0xA0 && code <= 0xFE)) << code;
        values.insert(value);
        if (value >= 0xE000 && value <= 0xF8FF) ++private_use;
    }
    EXPECT_EQ(private_use, 1);
    EXPECT_EQ(values.size(), 187u);  // the serif and sans-serif forms of three signs meet
}

TEST(SymbolFontMap, TellingRows) {
    struct Case {
        const char* font;
        std::uint16_t code;
        std::optional<std::uint32_t> value;
    };
    const Case cases[] = {
        {"Symbol", 0x20, 0x20},          {"Symbol", 0x22, 0x2200},       {"Symbol", 0x27, 0x220D},
        {"Symbol", 0x41, 0x0391},        {"Symbol", 0x60, 0x203E},       {"Symbol", 0x61, 0x03B1},
        {"Symbol", 0xA0, 0x20AC},        {"Symbol", 0xB7, 0x2022},       {"Symbol", 0xD2, 0x00AE},
        {"Symbol", 0xE2, 0x00AE},        {"Symbol", 0xD3, 0x00A9},       {"Symbol", 0xE4, 0x2122},
        {"Symbol", 0xF0, 0xF8FF},        {"Symbol", 0xF1, 0x3009},       {"Symbol", 0xFE, 0x23AD},
        {"Symbol", 0x7F, std::nullopt},  {"Symbol", 0x80, std::nullopt}, {"Symbol", 0xF0B7, std::nullopt},
        {"symbol", 0x61, std::nullopt},  {"Symbol ", 0x61, std::nullopt},
        {"Webdings", 0x20, 0x20},        {"Webdings", 0x21, 0x1F577},    {"Webdings", 0xFF, 0x1F54A},
        {"Wingdings", 0x20, 0x20},       {"Wingdings", 0x21, 0x1F589},   {"Wingdings", 0x4A, 0x263A},
        {"Wingdings", 0x5E, 0x2648},     {"Wingdings", 0x69, 0x2653},    {"Wingdings", 0x7F, 0x25AF},
        {"Wingdings", 0xFC, 0x2713},     {"Wingdings", 0xFF, std::nullopt},
        {"Wingdings 2", 0x21, 0x1F58A},  {"Wingdings 2", 0x76, 0x2777},  {"Wingdings 2", 0xFA, std::nullopt},
        {"Wingdings 3", 0x21, 0x2B60},   {"Wingdings 3", 0xF0, 0x1F897}, {"Wingdings 3", 0xF1, std::nullopt},
        {"Arial", 0x41, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.font) + " " + std::to_string(c.code));
        EXPECT_EQ(lookup(c.font, c.code), c.value);
    }
    for (std::uint16_t code = 0x5E; code <= 0x69; ++code)
        EXPECT_EQ(lookup("Wingdings", code), 0x2648u + (code - 0x5E));
}

}  // namespace
}  // namespace qelt
