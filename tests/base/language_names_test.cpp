/*
 * Pins the language table and the ways to read it: the index by code, the display name for a code
 * and a kind, and the list of codes with Chinese names. Row order is part of the contract, because
 * the list is checked at the same positions as the table.
 */
#include "base/language_names.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace qelt {
namespace {

TEST(LanguageNames, TableHoldsThirtyFourDistinctCodesInDisplayOrder) {
    const auto& table = language_name_table();
    ASSERT_EQ(table.size(), 34u);
    EXPECT_EQ(table.front().chinese_name, "简体中文");
    EXPECT_EQ(table[1].code, "cht");
    EXPECT_EQ(table[2].code, "yue");
    EXPECT_EQ(table[3].chinese_name, "阿拉伯语");
    EXPECT_EQ(table.back().chinese_name, "越南语");
    // After the three Chinese rows the codes run in byte order.
    for (size_t i = 4; i < table.size(); ++i)
        EXPECT_LT(table[i - 1].code, table[i].code) << table[i].code;
    // The order check starts with rows 3 and 4, so only this set catches a code repeated among the
    // Chinese rows, or one of theirs returning further down.
    std::set<std::string_view> codes;
    for (const auto& row : table)
        codes.insert(row.code);
    EXPECT_EQ(codes.size(), table.size());
    EXPECT_EQ(language_name_index().size(), table.size());
}

TEST(LanguageNames, DisplayNameLooksUpExactCodes) {
    struct Case {
        const char* code;
        int kind;
        const char* expected;  // null: no name
    };
    // Kind 0 gives the English name and kind 1 the Chinese one; 2 and -1 give null even for a
    // known code. "zh-cn" does not fall back to "zh".
    const Case cases[] = {
        {"cht", 0, "Traditional Chinese"},
        {"cht", 1, "繁体中文"},
        {"nb", 0, "Norwegian"},
        {"vi", 1, "越南语"},
        {"zh", 0, "Chinese"},
        {"zh-cn", 0, nullptr},
        {"ZH", 0, nullptr},
        {"", 1, nullptr},
        {"en", 2, nullptr},
        {"en", -1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.code) + "/" + std::to_string(c.kind));
        const char* name = get_language_display_name(c.code, c.kind);
        if (!c.expected) {
            EXPECT_EQ(name, nullptr);
            continue;
        }
        ASSERT_NE(name, nullptr);
        EXPECT_STREQ(name, c.expected);
    }
}

TEST(LanguageNames, ListsCodesWithChineseNamesInTableOrder) {
    // The stale entry proves that the output is replaced: appending would leave 35 entries.
    std::vector<std::pair<std::string_view, std::u16string>> names = {{"stale", u"stale"}};
    ASSERT_EQ(list_language_names(names), 34u);
    ASSERT_EQ(names.size(), 34u);
    EXPECT_EQ(names[0], (std::pair<std::string_view, std::u16string>("zh", u"简体中文")));
    EXPECT_EQ(names[1].second, u"繁体中文");
    EXPECT_EQ(names[2].second, u"粤语");
    EXPECT_EQ(names[3].second, u"阿拉伯语");
    EXPECT_EQ(names[33], (std::pair<std::string_view, std::u16string>("vi", u"越南语")));
}

}  // namespace
}  // namespace qelt
