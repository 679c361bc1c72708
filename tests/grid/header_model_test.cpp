/*
 * Exercises the grid header's section tree without a window: each case builds a header from
 * section descriptions, drives it, and checks the widths, rectangles, ids and hit-test results
 * that come out. Headers are built through one helper, which sets the font metrics, adds the
 * sections and refreshes the layout, so a case starts with rectangles in place. Size limits are
 * put on sections looked up in the finished header, because copying a section resets them.
 * Expected pixel values rest on the shared font metrics, which give 19-pixel rows.
 */
#include "grid/header_model.h"

#include <gtest/gtest.h>

#include <vector>

namespace qelt::grid {
namespace {

constexpr TEXT_METRICS font13{13, 0};

// Widths in display order. A column shrunk to 0 still counts as a visible leaf and appears as 0,
// whereas a hidden one is absent.
std::vector<int> leaf_widths(const CGridHeaderModel& header) {
    std::vector<int> widths;
    for (const CHeaderSection* leaf : header.visible_leaves())
        widths.push_back(leaf->width);
    return widths;
}

// Ids in display order, which show both reordering and which sections drop out. A collapsed group
// appears here under its own id in place of its children.
std::vector<std::uint32_t> leaf_ids(const CGridHeaderModel& header) {
    std::vector<std::uint32_t> ids;
    for (const CHeaderSection* leaf : header.visible_leaves())
        ids.push_back(leaf->id);
    return ids;
}

CGridHeaderModel make_header(const std::vector<CHeaderSection>& sections) {
    CGridHeaderModel header;
    header.set_metrics(font13);
    header.add_sections(sections);
    header.refresh_sections();
    return header;
}

// The group is created with width 0; its real width comes from its children at layout, such as 100
// + 200 = 300. Parents are linked only after the loop, since push_back may reallocate the children
// and move them to new addresses.
CHeaderSection group(std::u16string title, std::uint32_t id, std::vector<CHeaderSection> children) {
    CHeaderSection section(std::move(title), id, 0);
    for (CHeaderSection& child : children)
        section.children.push_back(child);
    section.set_parent(nullptr);
    return section;
}

TEST(HeaderSection, CopyKeepsTheTreeAndForgetsLimits) {
    CHeaderSection source = group(u"组", 10, {{u"原文", 1, 100}, {u"译文", 2, 200}});
    source.min_width = 50;
    source.max_width = 300;
    source.rect = {1, 2, 3, 4};
    const CHeaderSection copy = source;
    // The source's limits of 50 and 300 give way to the defaults 0 and 10000, and the layout
    // rectangle is cleared, while id, title and children survive.
    EXPECT_EQ(copy.min_width, 0);
    EXPECT_EQ(copy.max_width, 10000);
    EXPECT_EQ(copy.rect, GRID_RECT{});
    EXPECT_EQ(copy.id, 10u);
    ASSERT_EQ(copy.children.size(), 2u);
    // Each child must point at the copy, not at the source; otherwise the new tree would refer to
    // an object with a different lifetime.
    for (const CHeaderSection& child : copy.children)
        EXPECT_EQ(child.parent, &copy);
    EXPECT_EQ(copy.children.back().title, u"译文");
}

TEST(HeaderModel, HeightOfOneLevelAndOfAGroup) {
    CGridHeaderModel flat = make_header({{u"参数", 1, 150}, {u"内容", 2, 300}});
    // A row is the text height plus a margin above and below: 13 + 2 * 3 = 19. Two levels make 38.
    EXPECT_EQ(flat.margin(), 3);
    EXPECT_EQ(flat.height(), 19);

    CGridHeaderModel grouped = make_header({{u"序号", 1, 40}, group(u"句子", 9, {{u"原文", 2, 100}, {u"译文", 3, 200}})});
    EXPECT_EQ(grouped.height(), 38);
    const CHeaderSection* band = grouped.find_section(9);
    ASSERT_NE(band, nullptr);
    EXPECT_EQ(band->width, 300);
    // The band covers only the top row and spans its children, from 40 to 40 + 300 = 340; the
    // children share the row from 19 to 38.
    EXPECT_EQ(band->rect, (GRID_RECT{40, 0, 340, 19}));
    EXPECT_EQ(grouped.find_section(2)->rect, (GRID_RECT{40, 19, 140, 38}));
    EXPECT_EQ(grouped.find_section(3)->rect, (GRID_RECT{140, 19, 340, 38}));
    // The leaf next to the group reaches the header's bottom line.
    EXPECT_EQ(grouped.find_section(1)->rect, (GRID_RECT{0, 0, 40, 38}));
    EXPECT_EQ(leaf_ids(grouped), (std::vector<std::uint32_t>{1, 2, 3}));
    // Id 0 finds the root itself, and an unknown id yields null.
    EXPECT_EQ(grouped.find_section(0), &grouped.root());
    EXPECT_EQ(grouped.find_section(77), nullptr);
}

TEST(HeaderModel, HiddenAndCollapsedSections) {
    CHeaderSection hidden(u"隐藏", 2, 80, SECTION_HIDDEN);
    CHeaderSection collapsed = group(u"折叠", 9, {{u"甲", 3, 60}, {u"乙", 4, 60}});
    // Collapsed, the group acts as a leaf with its own width of 70 instead of its children's 120,
    // and the second row disappears. The hidden 80 pixels take no room, so it spans 50 to 120.
    collapsed.flags = SECTION_COLLAPSED;
    collapsed.width = 70;
    CGridHeaderModel header = make_header({{u"一", 1, 50}, hidden, collapsed});
    EXPECT_EQ(leaf_ids(header), (std::vector<std::uint32_t>{1, 9}));
    EXPECT_EQ(header.height(), 19);
    EXPECT_EQ(header.find_section(9)->rect, (GRID_RECT{50, 0, 120, 19}));
}

TEST(HeaderModel, FitSharesTheWidthAmongResizableColumns) {
    // The changed field is the expected return value of the fit: false when the widths already
    // match or there is nothing to distribute.
    struct Case {
        const char* name;
        std::vector<CHeaderSection> sections;
        int available;
        std::vector<int> widths;
        bool changed;
    };
    CHeaderSection fixed(u"固定", 1, 100, SECTION_FIXED);
    CHeaderSection fill(u"填充", 2, 100, SECTION_FILL);
    CHeaderSection zero(u"零", 3, 0);
    // Widths scale by available space over current total: 100 * 600 / 400 = 150. Fixed columns are
    // subtracted first, so 250 - 100 leaves 150 for the fill column. In the tiny case 1 * 300 /
    // 1001 would round to 0 and is raised to 1, so the sum ends one pixel above the request.
    const Case cases[] = {
        {"two columns grow in proportion", {{u"a", 1, 100}, {u"b", 2, 300}}, 600, {150, 450}, true},
        {"fixed stays, fill takes the rest", {fixed, fill}, 250, {100, 150}, true},
        {"width 0 stays 0", {{u"a", 1, 100}, zero}, 200, {200, 0}, true},
        {"a tiny share is at least 1", {{u"a", 1, 1}, {u"b", 2, 1000}}, 300, {1, 300}, true},
        {"exact fit changes nothing", {{u"a", 1, 100}, {u"b", 2, 300}}, 400, {100, 300}, false},
        {"no width changes nothing", {{u"a", 1, 100}}, 0, {100}, false},
        {"only fixed columns", {fixed}, 500, {100}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGridHeaderModel header = make_header(c.sections);
        EXPECT_EQ(header.fit_sections_to_width(c.available), c.changed);
        EXPECT_EQ(leaf_widths(header), c.widths);
    }
}

TEST(HeaderModel, FitRespectsLimitsAndLeavesTheRemainderWithoutFill) {
    CGridHeaderModel header = make_header({{u"a", 1, 100}, {u"b", 2, 100}});
    // Both columns would get 150. The first is capped at 120 and the second raised to 400, so the
    // header becomes 520 wide although 300 was asked for: limits win over the available width.
    header.find_section(1)->max_width = 120;
    header.find_section(2)->min_width = 400;
    EXPECT_TRUE(header.fit_sections_to_width(300));
    EXPECT_EQ(leaf_widths(header), (std::vector<int>{120, 400}));
    EXPECT_EQ(header.root().rect.width(), 520);
}

// The sentence editor's columns: a fixed state column, a narrow number, source and translation
// (which takes what is left), and a note that may shrink to nothing.
CGridHeaderModel make_editor_header() {
    CGridHeaderModel header = make_header({{u"", 1, 32, SECTION_FIXED},
                                           {u"序号", 2, 80},
                                           {u"原文", 3, 500},
                                           {u"译文", 4, 500, SECTION_FILL},
                                           {u"备注", 5, 80}});
    // Equal bounds pin the state column at 32. The last column keeps the default minimum of 0,
    // which lets it shrink below 50 where the others stop.
    header.find_section(1)->min_width = header.find_section(1)->max_width = 32;
    header.find_section(2)->min_width = 50;
    header.find_section(2)->max_width = 300;
    header.find_section(3)->min_width = header.find_section(4)->min_width = 50;
    return header;
}

// Fits must scale from the wanted widths, not from the result of the previous fit, or rounding and
// minimums at tiny sizes would distort the proportions for good.
TEST(HeaderModel, FitsWhileTheWindowIsTinyLeaveNoTrace) {
    struct Case {
        const char* name;
        std::vector<int> earlier;
        int available;
        std::vector<int> widths;
    };
    // For 715, the fixed 32 leaves 683 to share over wanted widths of 1160. The number gets 47 and
    // is raised to 50, the source gets 294 and the note 47; the fill column takes the remaining
    // 292, absorbing both the raise and the rounding.
    const Case cases[] = {
        {"straight to the real width", {}, 715, {32, 50, 294, 292, 47}},
        {"tiny first", {5}, 715, {32, 50, 294, 292, 47}},
        {"tiny, narrower still, then growing", {5, 1, 40, 300}, 715, {32, 50, 294, 292, 47}},
        {"tiny, then wider than wanted", {5}, 1192, {32, 80, 500, 500, 80}},
        {"tiny, then wide", {3}, 1500, {32, 101, 633, 633, 101}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGridHeaderModel header = make_editor_header();
        for (const int width : c.earlier)
            header.fit_sections_to_width(width);
        header.fit_sections_to_width(c.available);
        EXPECT_EQ(leaf_widths(header), c.widths);
        EXPECT_EQ(leaf_ids(header), (std::vector<std::uint32_t>{1, 2, 3, 4, 5}));
        EXPECT_EQ(header.root().rect.width(), c.available);
        EXPECT_EQ(header.section_at(c.widths[0] + c.widths[1] + c.widths[2] + 1, 5)->title, u"译文");
    }
}

TEST(HeaderModel, FitKeepsHiddenColumnsAndScalesFromTheUsersWidths) {
    CGridHeaderModel header = make_header({{u"a", 1, 100}, {u"c", 2, 100, SECTION_FILL}, {u"b", 3, 0}});
    header.fit_sections_to_width(4);
    EXPECT_TRUE(header.fit_sections_to_width(400));
    EXPECT_EQ(leaf_widths(header), (std::vector<int>{200, 200, 0}));
    // The drag widens the first column from 200 to 250 and makes the current widths the new basis.
    // Fitting 450 to 900 then doubles them to 500 and 400; scaling from the original equal widths
    // would give 450 each.
    ASSERT_TRUE(header.begin_resize(200, 10));
    EXPECT_TRUE(header.track_resize(250));
    header.end_resize();
    EXPECT_TRUE(header.fit_sections_to_width(900));
    EXPECT_EQ(leaf_widths(header), (std::vector<int>{500, 400, 0}));
}

TEST(HeaderModel, ReorderAmongSiblings) {
    struct Case {
        std::uint32_t moved;
        std::uint32_t target;
        std::vector<std::uint32_t> order;
        bool moves;
    };
    // The drop side depends on direction: moving right lands after the target, moving left lands
    // before it. Dropping a section on itself reports no move.
    const Case cases[] = {
        {1, 3, {2, 3, 1}, true},  // first onto third: after it
        {3, 1, {3, 1, 2}, true},  // third onto first: before it
        {2, 2, {1, 2, 3}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.moved);
        CGridHeaderModel header = make_header({{u"a", 1, 10}, {u"b", 2, 20}, {u"c", 3, 30}});
        EXPECT_EQ(header.move_section(header.find_section(c.moved), header.find_section(c.target)), c.moves);
        EXPECT_EQ(leaf_ids(header), c.order);
        // Lefts must follow on without gaps, which shows that the move also laid the sections out
        // again.
        int x = 0;
        for (const CHeaderSection* leaf : header.visible_leaves()) {
            EXPECT_EQ(leaf->rect.left, x);
            x += leaf->width;
        }
    }
    CGridHeaderModel grouped = make_header({{u"a", 1, 10}, group(u"g", 9, {{u"b", 2, 20}, {u"c", 3, 30}})});
    // Sections with different parents cannot trade places; only siblings within the group can.
    EXPECT_FALSE(grouped.move_section(grouped.find_section(1), grouped.find_section(2)));
    EXPECT_TRUE(grouped.move_section(grouped.find_section(3), grouped.find_section(2)));
    EXPECT_EQ(leaf_ids(grouped), (std::vector<std::uint32_t>{1, 3, 2}));
    EXPECT_EQ(grouped.find_section(3)->rect.left, 10);
}

TEST(HeaderModel, HitTestByBandAndEdge) {
    CGridHeaderModel header = make_header({{u"a", 1, 40}, group(u"g", 9, {{u"b", 2, 100}, {u"c", 3, 200}})});
    EXPECT_EQ(header.section_at(10, 30)->id, 1u);
    EXPECT_EQ(header.section_at(60, 5)->id, 9u);
    EXPECT_EQ(header.section_at(60, 25)->id, 2u);
    // Right and bottom borders are exclusive: 339 is the last pixel of the 340-wide header, and y
    // = 38 is already below it.
    EXPECT_EQ(header.section_at(339, 25)->id, 3u);
    EXPECT_EQ(header.section_at(340, 25), nullptr);
    EXPECT_EQ(header.section_at(10, 38), nullptr);
    // Scrolled by 20, window x = 30 means header x = 50, inside the second leaf; unscrolled it
    // would hit the first.
    header.origin_x = -20;
    EXPECT_EQ(header.section_at(30, 25)->id, 2u);
    header.origin_x = 0;
    // Both points lie 3 pixels from an edge, one to the right of 40 and one to the left of 140, so
    // an edge can be grabbed from either side.
    EXPECT_TRUE(header.is_on_resize_edge(43, 30));
    EXPECT_TRUE(header.is_on_resize_edge(137, 30));
    EXPECT_FALSE(header.is_on_resize_edge(137, 5));  // the group's band has no edge of a leaf there
    EXPECT_FALSE(header.is_on_resize_edge(90, 30));
}

TEST(HeaderModel, ResizeMovesLaterSectionsAndKeepsLimits) {
    CGridHeaderModel header = make_header({{u"a", 1, 40}, group(u"g", 9, {{u"b", 2, 100}, {u"c", 3, 200}})});
    header.find_section(2)->min_width = 30;
    header.find_section(2)->max_width = 250;
    ASSERT_TRUE(header.begin_resize(141, 30));
    EXPECT_EQ(header.resize_section()->id, 2u);
    // The new width is the pointer position minus the section's left: 200 - 40 = 160. The group
    // and the root grow with it, to 360 and 400.
    EXPECT_TRUE(header.track_resize(200));
    EXPECT_EQ(header.find_section(2)->width, 160);
    EXPECT_EQ(header.find_section(3)->rect.left, 200);
    EXPECT_EQ(header.find_section(9)->width, 360);
    EXPECT_EQ(header.root().rect.width(), 400);
    EXPECT_FALSE(header.track_resize(200));  // no change, no notification
    // Position 50 asks for a width of 10 and is held at the minimum 30; 1000 asks for 960 and is
    // held at 250.
    EXPECT_TRUE(header.track_resize(50));
    EXPECT_EQ(header.find_section(2)->width, 30);
    EXPECT_TRUE(header.track_resize(1000));
    EXPECT_EQ(header.find_section(2)->width, 250);
    header.end_resize();
    EXPECT_FALSE(header.begin_resize(90, 30));
}

TEST(HeaderModel, ShrunkColumnCanBePulledOpenThroughItsNeighbour) {
    CGridHeaderModel header = make_header({{u"a", 1, 50}, {u"b", 2, 0}, {u"c", 3, 50}});
    // Both the first column and the empty second one end at x = 50. The empty one is chosen, as it
    // could not be widened again otherwise.
    ASSERT_TRUE(header.begin_resize(50, 10));
    EXPECT_EQ(header.resize_section()->id, 2u);
    // Dragging left would shrink the empty column further: the first edge takes over.
    EXPECT_TRUE(header.track_resize(30));
    EXPECT_EQ(header.resize_section()->id, 1u);
    EXPECT_EQ(leaf_widths(header), (std::vector<int>{30, 0, 50}));
}

}  // namespace
}  // namespace qelt::grid
