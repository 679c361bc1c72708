/*
 * Checks how a font choice travels between the settings store and a list of faces: names are
 * filtered and ordered, a stored name becomes a choice number, and a new choice is written back.
 * Choice 0 is the default font and choice n is face n - 1, so with the list below 3 means the last
 * face.
 */
#include "settingsview/interface_fonts.h"

#include "base/settings_store.h"
#include "testing/test_home.h"

#include <gtest/gtest.h>

namespace qelt {
namespace {

const std::vector<std::u16string> faces = {u"DejaVu Sans", u"Noto Sans CJK SC", u"文泉驿"};

TEST(InterfaceFonts, VerticalFacesLeftOutAndLatinNamesFirst) {
    EXPECT_EQ(listed_font_faces({u"文泉驿", u"@文泉驿", u"Noto Sans CJK SC", u"DejaVu Sans"}), faces);
}

TEST(InterfaceFonts, StoredNameShowsItsFaceOrTheDefault) {
    struct Case {
        std::optional<std::u16string> stored;
        std::uint32_t choice;
    };
    const Case cases[] = {
        {std::nullopt, 0}, {u"", 0}, {u"默认字体", 0}, {u"Gone Font", 0}, {u"dejavu sans", 0},
        {u"DejaVu Sans", 1}, {u"文泉驿", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.choice);
        EXPECT_EQ(stored_font_choice(c.stored, faces), c.choice);
    }
}

TEST(InterfaceFonts, ChoosingStoresTheFaceAtOnceAndTheSameChoiceNothing) {
    testing::TestHome home;
    CSettingsStore settings;
    std::uint32_t choice = 0;
    // The argument 2 goes with the key dfnt2. The call also updates choice in place, so the next
    // call compares against it.
    EXPECT_FALSE(choose_font(settings, 2, faces, choice, 0));
    EXPECT_FALSE(settings.get_value("dfnt2"));
    EXPECT_TRUE(choose_font(settings, 2, faces, choice, 2));
    EXPECT_EQ(settings.get_value("dfnt2"), "Noto Sans CJK SC");
    EXPECT_EQ(choice, 2u);
    EXPECT_FALSE(choose_font(settings, 2, faces, choice, 2));
    EXPECT_TRUE(choose_font(settings, 2, faces, choice, 0));
    EXPECT_EQ(settings.get_value("dfnt2"), "") << "the default font is an empty name over a stored one";
    EXPECT_TRUE(choose_font(settings, 2, faces, choice, 9));
    EXPECT_EQ(settings.get_value("dfnt2"), "");
}

}  // namespace
}  // namespace qelt
