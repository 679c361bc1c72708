/*
 * Tables the environment that chinese_message_environment proposes for a language list, a messages
 * locale and whether LC_ALL is set. The result is the new list and, where the locale itself has to
 * change, a value for LC_MESSAGES.
 */
#include "app/toolkit_environment.h"

#include <gtest/gtest.h>

namespace qelt::app {
namespace {

TEST(ToolkitEnvironment, ChineseMessagesFirstWhereTheLocaleTranslates) {
    struct Case {
        const char* language;
        const char* messages_locale;
        bool lc_all_set;
        const char* expected_language;
        const char* expected_lc_messages;  // null: left as it is
    };
    // zh_CN goes in front unless the list already starts with it, with or without an encoding
    // suffix. The match is on the whole name, so zh_CNX still gets zh_CN: before it.
    const Case cases[] = {
        {"", "en_US.UTF-8", false, "zh_CN", nullptr},
        {"de:en", "de_DE.UTF-8", false, "zh_CN:de:en", nullptr},
        {"zh_CN", "zh_CN.UTF-8", false, "zh_CN", nullptr},
        {"zh_CN:en", "en_GB.UTF-8", false, "zh_CN:en", nullptr},
        {"zh_CN.UTF-8", "en_GB.UTF-8", false, "zh_CN.UTF-8", nullptr},
        {"zh_CNX", "en_GB.UTF-8", false, "zh_CN:zh_CNX", nullptr},
        {"zh_TW", "zh_TW.UTF-8", false, "zh_CN:zh_TW", nullptr},
        // The "C" locale translates nothing, so the language list needs a locale that does.
        {"", "C", false, "zh_CN", "C.UTF-8"},
        {"", "POSIX", false, "zh_CN", "C.UTF-8"},
        {"", "", false, "zh_CN", "C.UTF-8"},
        {"", "C.UTF-8", false, "zh_CN", nullptr},
        // LC_ALL overrides LC_MESSAGES: the user's choice stands.
        {"", "C", true, "zh_CN", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " / " + c.messages_locale);
        const MESSAGE_LANGUAGE_ENV env = chinese_message_environment(c.language, c.messages_locale, c.lc_all_set);
        EXPECT_EQ(env.language, c.expected_language);
        EXPECT_EQ(env.lc_messages.has_value(), c.expected_lc_messages != nullptr);
        // The check above does not stop the test on a mismatch, so both sides are tested before
        // the optional is read.
        if (env.lc_messages && c.expected_lc_messages) {
            EXPECT_EQ(*env.lc_messages, c.expected_lc_messages);
        }
    }
}

}  // namespace
}  // namespace qelt::app
