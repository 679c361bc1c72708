// The project memory and dictionary pages under the real toolkit: their source and target columns
// are measured, painted and edited in the fonts chosen for the project's two languages.
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/textctrl.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/settings_store.h"
#include "grid/font_cache.h"
#include "project/project_file.h"
#include "projectview/dictionary_view_rows.h"
#include "projectview/memory_view_rows.h"
#include "projectview/page_grid_steps.h"
#include "projectview/project_dictionary_view.h"
#include "projectview/project_memory_view.h"
#include "testing/cell_ink.h"
#include "testing/ui.h"

namespace qelt {
namespace {

// What one page paints in row 1, the row neither current nor highlighted.
struct PAINTED_ROW {
    // The row height is compared as well as the ink, since a larger font has to make the row
    // taller and not just the text.
    int height = 0;
    int column_ink = 0;
    // Ink height in the other language's column, which must stay the same when only one language
    // gets a larger font.
    int other_ink = 0;
};

class PageLanguageFontsTest : public ::testing::Test {
protected:
    PageLanguageFontsTest() {
        project->memory.add_record(1, "alpha bridge", "甲桥", "");
        // The long text sits in the second memory record, the row that the measurements read.
        project->memory.add_record(2, "a river that runs under the old stone bridge of the town",
                                   "一条从镇上古老石桥下流过的河", "");
        project->memory.add_record(3, "charlie tower", "丙塔", "");
        project->dictionary.edit([](CDynamicDictionaryDatabase& edited) {
            edited.add_word("bank", "银行", true, 0, false);
            edited.add_word("bridge", "桥", false, 0, false);
            return edited.add_word("river", "河流", false, 0, false);
        });
        // Filling the project counts as a change, so the flags are cleared to start from an
        // unmodified project.
        project->clear_all_modified();
    }
    // The page goes first and the font cache after it, so no window is still drawing when the
    // cache is destroyed.
    ~PageLanguageFontsTest() override {
        close_page();
        grid::destroy_font_cache();
    }

    using PAGE_MAKER = std::function<CPageGridCtrl*(wxWindow& parent, CProjectFile& project)>;

    // A fresh font cache, where the languages `enlarged` have a font `scale` times the interface
    // font's size, and the page made over it.
    CPageGridCtrl& open_page(const PAGE_MAKER& make, std::vector<std::uint16_t> enlarged, double scale = 3) {
        // Closes the page of the previous call first, so the cache is never replaced under a
        // living page.
        close_page();
        grid::CFontCache& cache = grid::create_font_cache(settings);
        large = cache.default_font();
        // Scales a copy of the default font and keeps it in the fixture, so tests can compare a
        // cell's or an editor's font with it. A scale of 3 turns 10 points into 30.
        large.SetFractionalPointSize(large.GetFractionalPointSize() * scale);
        // The fonts are in the cache before the page is made, so its first measuring of rows
        // already uses them. Languages not listed keep the interface font.
        for (const std::uint16_t language : enlarged) cache.put_font(language, large);
        frame = new wxFrame(nullptr, wxID_ANY, "页面");
        frame->SetClientSize(900, 500);
        frame->Show();
        page = make(*frame, *project);
        page->SetSize(frame->GetClientSize());
        testing::pump_events();
        return *page;
    }
    // Does nothing when no page is open, which lets both open_page and the destructor call it. The
    // frame owns the page, so both pointers are reset together once the pending destruction has
    // run.
    void close_page() {
        if (frame == nullptr) return;
        frame->Destroy();
        testing::pump_events();
        frame = nullptr;
        page = nullptr;
    }
    PAINTED_ROW painted_row(std::uint32_t column, std::uint32_t other) {
        return {page->model().get_row_height(1), testing::painted_ink_height(*page, 1, column),
                testing::painted_ink_height(*page, 1, other)};
    }

    CSettingsStore settings;
    std::unique_ptr<CProjectFile> project = new_project_file(PROJECT_TRANSLATION, 1, 2);
    wxFrame* frame = nullptr;
    CPageGridCtrl* page = nullptr;
    wxFont large;
};

// The page belongs to its parent window, as toolkit children do, so the plain pointer must not be
// deleted by the caller.
CPageGridCtrl* make_memory_page(wxWindow& parent, CProjectFile& project) {
    return new CProjectTranslationMemoryView(&parent, project);
}

CPageGridCtrl* make_dictionary_page(wxWindow& parent, CProjectFile& project) {
    return new CProjectDictionaryView(&parent, project);
}

// Opens each page twice, first with plain fonts as the measure and then with one language
// enlarged. Only that language's column may change in font and ink, though the whole row grows.
// This relies on the project's two languages being different.
TEST_F(PageLanguageFontsTest, SourceAndTargetColumnsFollowTheirLanguagesFonts) {
    struct CASE {
        const char* name;
        PageLanguageFontsTest::PAGE_MAKER make;
        std::uint32_t column;
        bool source_language;
        std::uint32_t other;  // the other language's column, which keeps its font
    };
    const CASE cases[] = {
        {"memory source", make_memory_page, MEMORY_COLUMN_SOURCE, true, MEMORY_COLUMN_TARGET},
        {"memory target", make_memory_page, MEMORY_COLUMN_TARGET, false, MEMORY_COLUMN_SOURCE},
        {"dictionary source", make_dictionary_page, DICTIONARY_COLUMN_SOURCE, true, DICTIONARY_COLUMN_TRANSLATION},
        {"dictionary translation", make_dictionary_page, DICTIONARY_COLUMN_TRANSLATION, false,
         DICTIONARY_COLUMN_SOURCE},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        const std::uint16_t language = c.source_language ? project->source_language : project->target_language;
        open_page(c.make, {});
        const PAINTED_ROW before = painted_row(c.column, c.other);
        // With no ink in the first measurement, the check for more than double would pass on
        // almost anything.
        ASSERT_GT(before.column_ink, 0);
        ASSERT_GT(before.other_ink, 0);

        open_page(c.make, {language});
        EXPECT_EQ(page->cell_font(c.column), large);
        EXPECT_EQ(page->cell_font(c.other), grid::interface_font());
        EXPECT_EQ(page->cell_font(1), grid::interface_font());
        const PAINTED_ROW after = painted_row(c.column, c.other);
        // The font is three times as large, but more than double is enough here, which leaves room
        // for parts of the row that do not grow with the font and for rounding.
        EXPECT_GT(after.height, 2 * before.height);
        EXPECT_GT(after.column_ink, 2 * before.column_ink);
        // Compared exactly: a taller row must not stretch or cut the text of the other column.
        EXPECT_EQ(after.other_ink, before.other_ink);

        wxTextCtrl* editor = testing::open_cell_with_f2(*page, 1, c.column);
        ASSERT_NE(editor, nullptr);
        // The editor must use the same font as the cell it covers, or the text would change size
        // when editing starts.
        EXPECT_EQ(editor->GetFont(), large);
        // Closes the first editor without committing. The helper sends F2 only when no editor is
        // open, so a leftover one could be taken for the next cell's.
        page->editor_model().close_editor();
        editor = testing::open_cell_with_f2(*page, 1, c.other);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->GetFont(), grid::interface_font());
    }
}

TEST_F(PageLanguageFontsTest, LargerLanguageFontsShowWholeInTheScreenshots) {
    // Both languages a half larger than the interface: rows grow with them and nothing is cut.
    const std::vector<std::uint16_t> languages{project->source_language, project->target_language};
    open_page(make_memory_page, languages, 1.5);
    for (const std::size_t row : {0, 1, 2}) {
        SCOPED_TRACE(row);
        const wxRect cell = testing::grid_cell_rect(*page, row, MEMORY_COLUMN_TARGET);
        // The ink must be more than 4 pixels shorter than its cell: in a cell 30 high, 25 passes
        // and 26 fails. Text cut off at the cell's edges would fill the height and fail.
        EXPECT_LT(testing::painted_ink_height(*page, row, MEMORY_COLUMN_TARGET), cell.height - 4);
    }
    EXPECT_FALSE(testing::save_screenshot(*frame, "project_memory_language_fonts").empty());
    open_page(make_dictionary_page, languages, 1.5);
    EXPECT_FALSE(testing::save_screenshot(*frame, "project_dictionary_language_fonts").empty());
}

}  // namespace
}  // namespace qelt
