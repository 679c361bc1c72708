/*
 * Checks that ids 1 to 8 map to their two-letter codes and that 0, 9 and 0xFFFF, which lie outside
 * that range, give null.
 */
#include "text/language_codes.h"

#include <string>

#include <gtest/gtest.h>

namespace qelt {
namespace {

TEST(LanguageCodes, EveryLanguageIdHasItsShortCode) {
    struct Case {
        std::uint16_t id;
        const char* code;
    };
    const Case cases[] = {
        {0, nullptr}, {1, "zh"}, {2, "en"}, {3, "ru"}, {4, "ja"}, {5, "ko"},
        {6, "es"},    {7, "fr"}, {8, "de"}, {9, nullptr}, {0xFFFF, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const char* code = get_language_code(c.id);
        // Null is compared as a pointer, because a std::string cannot be built from it.
        if (!c.code)
            EXPECT_EQ(code, nullptr);
        else
            EXPECT_EQ(std::string(code), c.code);
    }
}

}  // namespace
}  // namespace qelt
