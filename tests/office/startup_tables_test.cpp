/*
 * Pins the fixed lookup tables for media types, border styles, built-in number formats and date
 * bases. Lookups are probed with known and unknown keys, and a key without an entry gives an empty
 * string. The sizes are checked too, so adding or removing an entry means updating a count here.
 */
#include "office/startup_tables.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace qelt {
namespace {

// Only the text after the last dot counts, and case matters: "archive.tar.gz" is looked up as
// "gz", and "3gp" without a dot finds nothing while ".3gp" does.
TEST(GetMimeType, MatchesTheLastExtensionExactly) {
    struct Case {
        const char* name;
        std::string_view expected;
    };
    const Case cases[] = {
        {"image1.png", "image/png"},
        {"image1.PNG", ""},
        {"archive.tar.gz", "application/x-gzip"},
        {"README", ""},
        {"word/media/image2.jpeg", "image/jpeg"},
        {"x.docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
        {"docx.css", "text/css"},
        {"docx.js", "application/javascript"},
        {"pic.emf", ""},
        {"pic.wmf", ""},
        {"trailing.", ""},
        {"3gp", ""},
        {".3gp", "video/3gpp"},
        {"a.ice", "x-conference/x-cooltalk"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(get_mime_type(c.name), c.expected);
    }
}

TEST(GetMimeType, TableHoldsDistinctExtensions) {
    std::set<std::string_view> extensions;
    for (const MIME_TYPE_ENTRY& entry : mime_type_table()) extensions.insert(entry.extension);
    EXPECT_EQ(extensions.size(), 227u);
    // An extension listed twice with different types fails here, because one lookup can return
    // only one of them.
    for (const MIME_TYPE_ENTRY& entry : mime_type_table()) {
        EXPECT_EQ(get_mime_type("f." + std::string(entry.extension)), entry.mime_type);
    }
}

TEST(BorderStyles, KnownStylesAndTheRest) {
    EXPECT_EQ(find_border_style("thin"), "thin solid");
    // "none" is a real table value, unlike the empty string for "dashed", which has no entry.
    EXPECT_EQ(find_border_style("dashDotDot"), "none");
    EXPECT_EQ(find_border_style("slantDashDot"), "dotted");
    EXPECT_EQ(find_border_style("dashed"), "");
    EXPECT_EQ(find_border_style("double"), "");
    EXPECT_EQ(border_style_table().size(), 10u);
}

TEST(BuiltinNumberFormats, IdsAndGaps) {
    EXPECT_EQ(find_builtin_number_format(0), "General");
    EXPECT_EQ(find_builtin_number_format(14), "m/d/yy");
    EXPECT_EQ(find_builtin_number_format(30), "m/d/yy");
    EXPECT_EQ(find_builtin_number_format(49), "@");
    // 23 falls into a gap between the ids, while 50 and -1 lie outside their range.
    EXPECT_EQ(find_builtin_number_format(23), "");
    EXPECT_EQ(find_builtin_number_format(50), "");
    EXPECT_EQ(find_builtin_number_format(-1), "");
    EXPECT_EQ(builtin_number_formats().size(), 35u);
}

TEST(DateBases, JulianDays) {
    EXPECT_EQ(date_base_1900, 2415021);
    // The bases are 1460 days apart, four years of 365 days, as 1900 was not a leap year.
    EXPECT_EQ(date_base_1904, 2416481);
}

}  // namespace
}  // namespace qelt
