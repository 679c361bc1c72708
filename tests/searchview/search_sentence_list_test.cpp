// The hit grid of "查找和替换" paints its parts from texts it shaped once and keeps: what it paints
// is what the toolkit's own measuring and drawing of the same parts paints, after edits, previews
// and resizing too, and over 100,000 hits it keeps no more texts than its bound.

#include "searchview/search_sentence_list.h"

#include <gtest/gtest.h>
#include <wx/dc.h>
#include <wx/frame.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "grid/font_cache.h"
#include "grid/grid_resources.h"
#include "grid/wx_text.h"
#include "project/project_file.h"
#include "search/hit_layout.h"
#include "testing/cell_ink.h"
#include "testing/ui.h"
#include "textcore/utf8.h"

namespace qelt {
namespace {

// Records held in memory.
class CMemoryContent final : public CSearchAndReplaceContentProvider {
public:
    std::uint64_t size() const override { return sources.size(); }
    bool set_source_text(std::uint64_t index, const std::string& text) override {
        sources[index] = text;
        return true;
    }
    bool set_target_text(std::uint64_t index, const std::string& text) override {
        targets[index] = text;
        return true;
    }
    std::string get_source_text(std::uint64_t index) const override { return sources[index]; }
    std::string get_target_text(std::uint64_t index) const override { return targets[index]; }

    std::vector<std::string> sources;
    std::vector<std::string> targets;
};

const wxFont& language_font(std::uint16_t language) {
    grid::CFontCache* cache = grid::font_cache();
    return cache ? cache->get_font(language) : *wxNORMAL_FONT;
}

wxString one_line(std::u16string_view text) {
    std::u16string line(text);
    for (char16_t& unit : line) {
        if (unit == u'\n' || unit == u'\r' || unit == u'\t') unit = u' ';
    }
    return grid::to_wx(line);
}

// A hit's text cell as the toolkit measures and draws its parts: the match (or its pending
// replacement, in red) bold and centred, the text before and after it in the regular face.
void paint_with_the_toolkit(wxDC& dc, const CMatchSegmentInfo& hit, bool source, const wxFont& regular,
                            const wxRect& rect) {
    const std::u16string text = utf8_to_wide_replacing(source ? hit.provider->get_source_text(hit.record_index)
                                                              : hit.provider->get_target_text(hit.record_index));
    const std::uint64_t offset = source ? hit.source_offset : hit.target_offset;
    const std::uint64_t length = source ? hit.source_length : hit.target_length;
    if (length == 0 || offset >= text.size()) return;
    const SPLIT_TEXT parts = split_at_span(text, offset, length);
    const bool shows_replacement = (hit.flags & HIT_REPLACEMENT_PENDING) != 0 &&
                                   ((hit.flags & HIT_REPLACES_SOURCE) != 0) == source;
    const wxFont bold = regular.Bold();
    const wxString before = one_line(parts.before);
    const wxString middle = one_line(shows_replacement ? std::u16string_view(hit.replacement) : parts.span);
    const wxString after = one_line(parts.after);
    const auto extent = [&](const wxString& part, const wxFont& font) {
        dc.SetFont(font);
        return part.empty() ? wxSize() : dc.GetTextExtent(part);
    };
    const wxSize before_size = extent(before, regular);
    const wxSize middle_size = extent(middle, bold);
    const wxSize after_size = extent(after, regular);
    const HIT_TEXT_LAYOUT layout = centre_hit_text(rect.width, before_size.x, middle_size.x, after_size.x);
    const wxDCClipper clip(dc, rect);
    const wxColour normal = dc.GetTextForeground();
    const auto draw = [&](const wxString& part, const wxSize& size, const wxFont& font, int left) {
        if (part.empty()) return;
        dc.SetFont(font);
        dc.DrawText(part, rect.x + left, rect.y + (rect.height - size.y) / 2);
    };
    draw(before, before_size, regular, layout.before_left);
    if (shows_replacement) dc.SetTextForeground(wxColour(REPLACEMENT_RED, 0, 0));
    draw(middle, middle_size, bold, layout.middle_left);
    dc.SetTextForeground(normal);
    draw(after, after_size, regular, layout.after_left);
}

class SearchSentenceListTest : public ::testing::Test {
protected:
    SearchSentenceListTest() {
        grid::create_grid_resources();
        frame->Show();
    }
    ~SearchSentenceListTest() override {
        frame->Destroy();
        testing::pump_events();
    }

    // The hit of the span of each side's text (a length of 0: no match on that side).
    CMatchSegmentInfo& add_hit(const char* source, std::uint64_t source_offset, std::uint64_t source_length,
                               const char* target, std::uint64_t target_offset, std::uint64_t target_length) {
        CMatchSegmentInfo hit;
        hit.provider = &content;
        hit.flags = HIT_TICKED;
        hit.record_index = content.size();
        hit.source_offset = source_offset;
        hit.source_length = source_length;
        hit.target_offset = target_offset;
        hit.target_length = target_length;
        content.sources.push_back(source);
        content.targets.push_back(target);
        hits.push_back(hit);
        return hits.back();
    }

    CSearchSentenceList& show() {
        grid = new CSearchSentenceList(frame, *project);
        frame->SendSizeEvent();
        testing::pump_events();
        grid->show_hits(hits);
        testing::pump_events();
        return *grid;
    }

    // The body as the toolkit's own text drawing paints it: the grid's check boxes, lines and
    // selection, and each text cell drawn by the toolkit.
    wxImage painted_by_the_toolkit() {
        const auto cached = grid->draw_cell;
        grid->draw_cell = [&](wxDC& dc, int row, int position, std::uint32_t id, const wxRect& rect) {
            const CMatchSegmentInfo* hit = grid->hit_at(row);
            if (id == HIT_COLUMN_CHECK || hit == nullptr) return cached(dc, row, position, id, rect);
            const bool source = id == HIT_COLUMN_SOURCE;
            paint_with_the_toolkit(dc, *hit, source,
                                   language_font(source ? project->source_language : project->target_language), rect);
            return true;
        };
        const wxImage body = testing::painted_body(*grid);
        grid->draw_cell = cached;
        return body;
    }

    // Pixels close to the colour of a previewed replacement.
    static int red_pixels(const wxImage& image) {
        int count = 0;
        for (int y = 0; y < image.GetHeight(); ++y) {
            for (int x = 0; x < image.GetWidth(); ++x) {
                count += image.GetRed(x, y) > 150 && image.GetGreen(x, y) < 60 && image.GetBlue(x, y) < 60;
            }
        }
        return count;
    }

    std::unique_ptr<CProjectFile> project = new_project_file(PROJECT_TRANSLATION, 2, 1);
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "hits", wxDefaultPosition, wxSize(900, 400));
    CMemoryContent content;
    std::vector<CMatchSegmentInfo> hits;
    CSearchSentenceList* grid = nullptr;
};

TEST_F(SearchSentenceListTest, PaintsEachPartAsTheToolkitDrawsIt) {
    hits.reserve(16);
    add_hit("The black cat sat on the mat.", 10, 3, "黑猫坐在垫子上。", 1, 1);
    add_hit("cat food", 0, 3, "猫粮", 0, 1);                                  // the match first
    add_hit("a long text that ends with the word cat", 36, 3, "以猫结尾", 1, 1);  // and last
    add_hit((std::string(300, 'x') + " before the cat").c_str(), 312, 3, "很长的原文", 0, 0);  // cut off
    add_hit("line one\nline\ttwo cat\r\nend", 18, 3, "第一行\n第二行猫", 7, 1);
    add_hit("翻译 cat memory 记忆，AVAToWa", 3, 3, "翻译记忆库translation memory，猫。", 27, 1);
    CMatchSegmentInfo& preview = add_hit("The cat is red.", 4, 3, "那只猫是红的。", 2, 1);
    preview.flags |= HIT_REPLACEMENT_PENDING;
    preview.replacement = u"狗";
    CMatchSegmentInfo& source_preview = add_hit("A cat in the source.", 2, 3, "原文里的猫。", 4, 1);
    source_preview.flags |= HIT_REPLACEMENT_PENDING | HIT_REPLACES_SOURCE;
    source_preview.replacement = u"dog";
    CMatchSegmentInfo& emptied = add_hit("An emptied cat here.", 11, 3, "空", 0, 0);
    emptied.flags |= HIT_REPLACEMENT_PENDING | HIT_REPLACES_SOURCE;
    show();

    const wxImage painted = testing::painted_body(*grid);
    EXPECT_TRUE(testing::same_pixels(painted, painted_by_the_toolkit()));
    EXPECT_GT(red_pixels(painted), 20);
    // Painted again from the kept texts, the same picture.
    EXPECT_TRUE(testing::same_pixels(testing::painted_body(*grid), painted));
}

// Nothing is kept by row: an edited record, a previewed or changed replacement and a new column
// width each paint as the toolkit draws them now.
TEST_F(SearchSentenceListTest, AChangedHitPaintsAnew) {
    hits.reserve(4);
    add_hit("The black cat sat on the mat.", 10, 3, "黑猫坐在垫子上。", 1, 1);
    add_hit("Another cat, another mat.", 8, 3, "另一只猫。", 3, 1);
    show();
    const wxImage first = testing::painted_body(*grid);
    ASSERT_TRUE(testing::same_pixels(first, painted_by_the_toolkit()));

    content.targets[0] = "黑猫躺在一块很旧的垫子上。";
    grid->invalidate_body();
    const wxImage edited = testing::painted_body(*grid);
    EXPECT_FALSE(testing::same_pixels(edited, first));
    EXPECT_TRUE(testing::same_pixels(edited, painted_by_the_toolkit()));

    hits[1].flags |= HIT_REPLACEMENT_PENDING;
    hits[1].replacement = u"小狗";
    const wxImage previewed = testing::painted_body(*grid);
    EXPECT_GT(red_pixels(previewed), 20);
    EXPECT_TRUE(testing::same_pixels(previewed, painted_by_the_toolkit()));
    hits[1].replacement = u"一只大狗";
    EXPECT_TRUE(testing::same_pixels(testing::painted_body(*grid), painted_by_the_toolkit()));

    frame->SetSize(wxSize(600, 400));
    testing::pump_events();
    const wxImage narrower = testing::painted_body(*grid);
    EXPECT_LT(narrower.GetWidth(), previewed.GetWidth());
    EXPECT_TRUE(testing::same_pixels(narrower, painted_by_the_toolkit()));
}

// Page Down drew a page of texts new to the process within its frame: while idle, the grid
// paints the page below where nothing shows, so Page Down shapes nothing new, and it goes on with
// the page below that one.
TEST_F(SearchSentenceListTest, ThePageBelowIsReadiedWhileIdle) {
    for (int i = 0; i < 200; ++i) {
        const std::string number = std::to_string(i);
        add_hit(("record " + number + " has a cat " + number).c_str(), 9 + number.size(), 3,
                ("第" + number + "条有猫" + number).c_str(), 4 + number.size(), 1);
    }
    show();
    const auto remembered = [&] {
        return std::pair(grid->text_measurer(true).remembered(), grid->text_measurer(false).remembered());
    };
    const auto readied = remembered();
    testing::deliver_key(grid->body(), WXK_PAGEDOWN);
    ASSERT_GT(grid->model().top_row(), 0u);
    const wxImage paged = testing::painted_body(*grid);
    EXPECT_EQ(remembered(), readied);
    EXPECT_TRUE(testing::same_pixels(paged, painted_by_the_toolkit()));
    testing::pump_events();
    EXPECT_GT(remembered().first, readied.first);
    EXPECT_GT(remembered().second, readied.second);
}

// Paging through 100,000 hits of distinct texts: each column keeps the texts of the latest pages,
// up to its bound and no more, and what it paints stays what the toolkit draws.
TEST_F(SearchSentenceListTest, KeepsABoundedNumberOfTextsOverAHundredThousandHits) {
    constexpr int hit_count = 100'000;
    hits.reserve(hit_count);
    for (int i = 0; i < hit_count; ++i) {
        const std::string number = std::to_string(i);
        add_hit(("record " + number + " has a cat " + number).c_str(), 9 + number.size(), 3,
                ("第" + number + "条有猫" + number).c_str(), 4 + number.size(), 1);
    }
    show();
    const std::size_t first_page = grid->text_measurer(true).remembered();
    for (int page = 0; page < 120; ++page) {
        testing::deliver_key(grid->body(), WXK_PAGEDOWN);
        testing::painted_body(*grid);
    }
    EXPECT_GT(grid->model().top_row(), 0u);
    for (const bool source : {true, false}) {
        SCOPED_TRACE(source ? "source" : "target");
        EXPECT_GT(grid->text_measurer(source).remembered(), first_page);
        EXPECT_EQ(grid->text_measurer(source).remembered(), 2048u);
    }
    EXPECT_TRUE(testing::same_pixels(testing::painted_body(*grid), painted_by_the_toolkit()));
}

}  // namespace
}  // namespace qelt
