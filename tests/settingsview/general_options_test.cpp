/*
 * Checks how the general options pass between the settings store and the values shown on the page,
 * without opening a window. Options are loaded, a copy is edited, and the commit gets both the
 * loaded and the shown set so that it can tell which flags changed. Its return value says whether
 * open editors have to read their options again. The initial font scale, worked out from a stored
 * text and a fallback factor, is tested separately.
 */
#include "settingsview/general_options.h"

#include "base/settings_store.h"
#include "testing/test_home.h"

#include <gtest/gtest.h>

namespace qelt {
namespace {

class GeneralOptionsTest : public ::testing::Test {
protected:
    testing::TestHome home;
    CSettingsStore settings;
};

TEST_F(GeneralOptionsTest, AbsentKeysLoadTheirDefaults) {
    const GENERAL_OPTIONS options = load_general_options(settings);
    for (std::size_t i = 0; i < general_flag_count; ++i)
        EXPECT_EQ(options.flags[i], general_flags[i].default_value) << general_flags[i].key;
    EXPECT_EQ(options.interval_text, u"5");
}

// A flag is written only while it differs from its default. With a default of true, storing false
// writes "0" and storing true removes the key again.
TEST_F(GeneralOptionsTest, FlagsAreStoredAbsentAtTheirDefault) {
    for (const FLAG_OPTION& flag : general_flags) {
        SCOPED_TRACE(flag.key);
        store_flag(settings, flag, !flag.default_value);
        EXPECT_EQ(settings.get_value(flag.key), flag.default_value ? "0" : "1");
        store_flag(settings, flag, flag.default_value);
        EXPECT_FALSE(settings.get_value(flag.key));
    }
}

// The number is read from the start of the text and held to 1 through 60: "99" gives 60, "-3"
// gives 1 and "12min" gives 12. Empty text, text without a number and a number too large to hold
// leave the stored 17 alone.
TEST_F(GeneralOptionsTest, IntervalIsClampedAndAnEmptyFieldKeepsTheStoredOne) {
    struct Case {
        std::u16string_view text;
        std::optional<std::string> stored;
    };
    const Case cases[] = {
        {u"0", "1"}, {u"99", "60"}, {u"5", "5"}, {u"-3", "1"}, {u"12min", "12"},
        {u"", "17"}, {u"abc", "17"}, {u"99999999999", "17"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        settings.set_value(autosave_interval_key, "17");
        GENERAL_OPTIONS shown = load_general_options(settings);
        shown.interval_text = c.text;
        // Passing the same set twice means no flag differs, so only the interval is at stake.
        commit_general_options(settings, shown, shown);
        EXPECT_EQ(settings.get_value(autosave_interval_key), c.stored);
    }
}

TEST_F(GeneralOptionsTest, CommitWithoutChangesWritesOnlyTheShownInterval) {
    const GENERAL_OPTIONS loaded = load_general_options(settings);
    EXPECT_FALSE(commit_general_options(settings, loaded, loaded));
    EXPECT_EQ(settings.get_value(autosave_interval_key), "5");
    // Saving clears the dirty mark, so the second commit shows that writing the same "5" again
    // does not set it.
    EXPECT_EQ(settings.save(), "");
    EXPECT_FALSE(commit_general_options(settings, loaded, loaded));
    EXPECT_FALSE(settings.is_dirty());
}

TEST_F(GeneralOptionsTest, OnlyEditorOptionsAskTheEditorsToReadAgain) {
    const GENERAL_OPTIONS loaded = load_general_options(settings);
    for (std::size_t i = 0; i < general_flag_count; ++i) {
        SCOPED_TRACE(general_flags[i].key);
        GENERAL_OPTIONS shown = loaded;
        shown.flags[i] = !shown.flags[i];
        // One flag is flipped per round, so the result must match that flag's own editor_option.
        EXPECT_EQ(commit_general_options(settings, loaded, shown), general_flags[i].editor_option);
        commit_general_options(settings, loaded, loaded);
    }
    EXPECT_TRUE(general_flags[FLAG_TRANSLATION_SELECTION].editor_option);
    EXPECT_TRUE(general_flags[FLAG_AUTO_COMPLETION].editor_option);
    EXPECT_TRUE(general_flags[FLAG_SORT_PHRASE_SEARCH].editor_option);
}

TEST_F(GeneralOptionsTest, UncheckedDictionaryPopupIsStoredAsZero) {
    const GENERAL_OPTIONS loaded = load_general_options(settings);
    GENERAL_OPTIONS shown = loaded;
    shown.flags[FLAG_DICT_POPUP] = false;
    commit_general_options(settings, loaded, shown);
    EXPECT_EQ(settings.get_value("dict_popup"), "0");
    EXPECT_FALSE(load_general_options(settings).flags[FLAG_DICT_POPUP]);
}

// A leading number is held to 100 through 200, so "250" gives 200 and "150abc" gives 150. Absent
// text, "abc" and "0" fall back to the factor, as 1.35 gives 135. The overlong number gives 100
// and not the upper limit of 200.
TEST(FontScale, StoredScaleIsReadFromItsStartAndClamped) {
    struct Case {
        std::optional<std::string> stored;
        float factor;
        int scale;
    };
    const Case cases[] = {
        {std::nullopt, 1.2f, 120}, {"250", 1.0f, 200}, {"150abc", 1.0f, 150}, {"abc", 1.35f, 135},
        {"0", 1.1f, 110},          {"50", 1.0f, 100},  {"135", 1.0f, 135},    {"99999999999", 1.0f, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.value_or("(absent)"));
        EXPECT_EQ(initial_font_scale(c.stored, c.factor), c.scale);
    }
}

}  // namespace
}  // namespace qelt
