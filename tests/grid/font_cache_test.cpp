/*
 * Checks how a scale percentage is chosen from a setting and the screen's dpi, and how the font
 * cache turns ids and face settings into fonts. Tests put their settings in place, build a cache
 * through the fixture, and then compare addresses as well as attributes, because callers hold on
 * to the references they get. The cache reads the settings again after it is built, so the moment
 * at which a face is set decides some results. The last two tests cover the saved layout values
 * and the one published cache.
 */
#include "grid/font_cache.h"

#include "testing/temp_dir.h"
#include "testing/test_home.h"

#include <gtest/gtest.h>
#include <wx/fontenum.h>

#include <optional>
#include <string>

namespace qelt::grid {
namespace {

TEST(FontScale, PercentFromSettingAndScreen) {
    struct Case {
        std::optional<std::string> setting;
        int dpi;
        int percent;
    };
    // Leading digits count and trailing text is ignored, so "150abc" gives 150, and 250 is held at
    // 200. Without a usable number the screen decides: 96 dpi gives 100, while 120 and 144 dpi
    // both give 120, so the result is not proportional to the dpi. A number too large to hold is
    // treated as unusable, not as the maximum.
    const Case cases[] = {
        {"250", 96, 200},        {"50", 96, 100},        {"150abc", 96, 150},  {"abc", 96, 100},
        {std::nullopt, 96, 100}, {std::nullopt, 120, 120}, {"abc", 120, 120}, {"0", 120, 120},
        {" \t+130", 96, 130},    {"-20", 96, 100},       {"99999999999", 96, 100}, {"99999999999", 144, 120},
        {"200", 120, 200},       {"", 97, 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting.value_or("(absent)") + " at " + std::to_string(c.dpi));
        EXPECT_EQ(font_scale_percent(c.setting, c.dpi), c.percent);
    }
}

class FontCacheTest : public ::testing::Test {
protected:
    // Caches made in one test share the same settings and layout path, so a later cache can read
    // what an earlier one saved.
    std::unique_ptr<CFontCache> make_cache(int dpi = 96) {
        return std::make_unique<CFontCache>(settings, dpi, folder / "layout.cfg");
    }

    static std::u16string installed_face() { return u"WenQuanYi Micro Hei"; }

    // Members are built in this order and destroyed in reverse: home exists before settings is
    // constructed, and all three outlive a cache held by the test body.
    testing::TestHome home;
    testing::TempDir folder;
    CSettingsStore settings;
};

TEST_F(FontCacheTest, DefaultFontsFollowTheScale) {
    settings.set_value("font_scale", "150");
    const auto cache = make_cache();
    EXPECT_FLOAT_EQ(cache->scale(), 1.5f);
    const wxFont base = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    EXPECT_NEAR(cache->default_font().GetFractionalPointSize(), base.GetFractionalPointSize() * 1.5, 0.01);
    EXPECT_EQ(cache->base_height(), std::abs(base.GetPixelSize().GetHeight()));
    // The product is cut, not rounded: a base height of 17 would give 25 from 25.5.
    EXPECT_EQ(cache->scaled_height(), static_cast<int>(cache->base_height() * 1.5f));
    EXPECT_EQ(cache->bold_default_font().GetWeight(), wxFONTWEIGHT_BOLD);
    EXPECT_EQ(cache->default_font().GetWeight(), base.GetWeight());
}

TEST_F(FontCacheTest, IdWithoutFaceGetsTheDefaultFontAndKeepsThatAnswer) {
    const auto cache = make_cache();
    EXPECT_EQ(&cache->get_font(4), &cache->default_font());
    // The empty entry answers later calls: a face chosen now takes effect at the next start.
    settings.set_default_font_name(4, installed_face());
    EXPECT_EQ(&cache->get_font(4), &cache->default_font());
}

TEST_F(FontCacheTest, BoldOfIdWithoutFaceIsTheRegularDefaultAndAsksAgain) {
    const auto cache = make_cache();
    // Unlike get_font, the bold lookup stores no answer for an id without a face, so the face set
    // on the next line is picked up by the second call.
    EXPECT_EQ(&cache->get_bold_font(4), &cache->default_font());
    settings.set_default_font_name(4, installed_face());
    const wxFont& bold = cache->get_bold_font(4);
    EXPECT_NE(&bold, &cache->default_font());
    EXPECT_EQ(bold.GetWeight(), wxFONTWEIGHT_BOLD);
    EXPECT_EQ(bold.GetFaceName(), wxString::FromUTF8("WenQuanYi Micro Hei"));
}

TEST_F(FontCacheTest, ChosenFaceAtTheScaledSize) {
    // Without this face on the machine the name comparisons below would fail for a reason
    // unrelated to the cache.
    ASSERT_TRUE(wxFontEnumerator::IsValidFacename(wxString::FromUTF8("WenQuanYi Micro Hei")));
    settings.set_value("font_scale", "120");
    settings.set_default_font_name(2, installed_face());
    const auto cache = make_cache();
    const wxFont& regular = cache->get_font(2);
    EXPECT_EQ(regular.GetFaceName(), wxString::FromUTF8("WenQuanYi Micro Hei"));
    EXPECT_EQ(regular.GetWeight(), wxFONTWEIGHT_NORMAL);
    EXPECT_DOUBLE_EQ(regular.GetFractionalPointSize(), cache->default_font().GetFractionalPointSize());
    EXPECT_EQ(cache->get_bold_font(2).GetWeight(), wxFONTWEIGHT_BOLD);
    // One object per id and weight for the whole run.
    EXPECT_EQ(&cache->get_font(2), &regular);
}

TEST_F(FontCacheTest, APutFontServesItsIdAndKeepsTheFontsHandedOutBefore) {
    settings.set_default_font_name(2, installed_face());
    const auto cache = make_cache();
    // This reference is held across put_font and read again afterwards; replacing the stored font
    // in place would change or invalidate it.
    const wxFont& before = cache->get_font(2);
    const wxString face = before.GetFaceName();
    wxFont large = cache->default_font();
    large.SetFractionalPointSize(large.GetFractionalPointSize() * 3);
    cache->put_font(2, large);
    EXPECT_EQ(cache->get_font(2), large);
    EXPECT_EQ(cache->get_bold_font(2), large.Bold());
    EXPECT_EQ(before.GetFaceName(), face);
    EXPECT_EQ(&cache->get_font(4), &cache->default_font());
}

TEST_F(FontCacheTest, FaceNotInstalledOrEmptyGivesANewFontOfTheDefaultFace) {
    settings.set_default_font_name(7, u"No Such Face Anywhere");
    settings.set_value("dfnt8", "");
    const auto cache = make_cache();
    // Both ids have an entry in the settings, unlike id 4 above, so they get font objects of their
    // own instead of a reference to the default font.
    for (std::uint16_t id : {7, 8}) {
        SCOPED_TRACE(id);
        const wxFont& font = cache->get_font(id);
        EXPECT_NE(&font, &cache->default_font());
        EXPECT_EQ(font.GetFaceName(), cache->default_font().GetFaceName());
        EXPECT_DOUBLE_EQ(font.GetFractionalPointSize(), cache->default_font().GetFractionalPointSize());
    }
}

TEST_F(FontCacheTest, FontsStayValidWhileOthersAreAdded) {
    settings.set_default_font_name(1, installed_face());
    const auto cache = make_cache();
    const wxFont& first = cache->get_font(1);
    // Adds a regular and a bold font for 198 ids. Storage that moved its elements while growing
    // would leave the first reference dangling.
    for (std::uint16_t id = 2; id < 200; ++id) {
        settings.set_default_font_name(id, installed_face());
        cache->get_font(id);
        cache->get_bold_font(id);
    }
    EXPECT_EQ(&cache->get_font(1), &first);
    EXPECT_TRUE(first.IsOk());
}

TEST_F(FontCacheTest, OwnsTheWindowLayoutTable) {
    {
        const auto cache = make_cache();
        EXPECT_FALSE(cache->get_layout_value("splitter").has_value());
        cache->set_layout_value("splitter", 240);
        EXPECT_EQ(cache->save_layout(), "");
    }
    // The first cache is gone by now, so 240 can only come from the file it saved.
    const auto cache = make_cache();
    EXPECT_EQ(cache->get_layout_value("splitter"), 240u);
    EXPECT_EQ(cache->reset_layout(), "");
    EXPECT_FALSE(std::filesystem::exists(folder / "layout.cfg"));
}

TEST_F(FontCacheTest, PublishedCacheReplacesThePreviousOne) {
    // The published cache is process-wide state, so the test requires none at the start and
    // destroys its own at the end.
    EXPECT_EQ(font_cache(), nullptr);
    CFontCache& first = create_font_cache(settings);
    EXPECT_EQ(font_cache(), &first);
    CFontCache& second = create_font_cache(settings);
    EXPECT_EQ(font_cache(), &second);
    destroy_font_cache();
    EXPECT_EQ(font_cache(), nullptr);
}

}  // namespace
}  // namespace qelt::grid
