/*
 * Runs the project window's find command over a project of one document with three units and
 * checks the message it returns and the unit it leaves current. What is searched depends on the
 * item selected in the tree, so a test selects an item, calls find on the view and then reads the
 * position from the sentence editor. An empty message comes back both for a hit and for items that
 * have nothing to search, which is why the message is checked together with the unit or the
 * selected item.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "editor/project_window_fixture.h"
#include "editor/sentence_editor_view.h"
#include "editor/sentence_editors.h"
#include "search/row_search.h"
#include "testing/ui.h"

namespace qelt {
namespace {

class ProjectWindowFindTest : public testing::ProjectWindowFixture {};

TEST_F(ProjectWindowFindTest, FindSearchesTheShownDocumentFromItsCurrentUnit) {
    select(document());
    CSentenceEditorView* view = editor();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->data_file(), file_);
    view->select_and_edit(0);
    testing::pump_events();

    TEXT_REGEX river;
    ASSERT_EQ(compile_text_regex(u"cross\\w+ the (river|sea)", river), "");
    const struct {
        const char* name;
        std::uint32_t options;
        std::u16string pattern;
        std::optional<TEXT_REGEX> expression;
        std::string message;
        int current;
    } cases[] = {
        {"source, downwards", FIND_DOWN | FIND_IN_SOURCE, u"BRIDGE", std::nullopt, "", 1},
        {"nothing further down without wrapping", FIND_DOWN | FIND_IN_SOURCE, u"bank", std::nullopt,
         "找不到指定的内容。", 1},
        {"wrapping around", FIND_DOWN | FIND_WRAP_AROUND | FIND_IN_SOURCE, u"bank", std::nullopt, "", 0},
        {"the translation", FIND_DOWN | FIND_IN_TARGET, u"翻译", std::nullopt, "", 2},
        {"upwards with a regular expression", FIND_REGEX | FIND_IN_SOURCE, u"", river, "", 1},
        {"no unit holds it", FIND_DOWN | FIND_WRAP_AROUND | FIND_IN_SOURCE, u"harbour", std::nullopt,
         "找不到指定的内容。", 1},
    };
    // The cases share one editor, so each starts on the unit the one before left, and their order
    // matters: from unit 0 down to 1, a miss that stays on 1, a wrap to 0, down to 2 for the
    // translated unit, up to 1 for "crosses the river", and a miss that stays there.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(view_->find(c.options, c.pattern, c.expression), c.message);
        EXPECT_EQ(view->current_record_index(), c.current);
    }
    EXPECT_TRUE(view->target_editor().IsShown());  // a found unit is open for editing
}

TEST_F(ProjectWindowFindTest, FindOnTheTopItemsAndFoldersSearchesNothing) {
    select(document());
    CSentenceEditorView* view = editor();
    ASSERT_NE(view, nullptr);
    view->select_and_edit(2);
    testing::pump_events();
    // The project dictionary's and memory's pages search their own entries, which hold no "bank".
    struct Case {
        CTreeViewData* item;
        const char* message;
    };
    for (const Case& c : {Case{&top(0), ""}, Case{&folder(), ""}, Case{&top(1), "找不到指定的内容。"},
                          Case{&top(2), "找不到指定的内容。"}}) {
        SCOPED_TRACE(view_->tree()->GetItemText(c.item->item).utf8_string());
        select(*c.item);
        EXPECT_EQ(view_->find(FIND_DOWN | FIND_WRAP_AROUND | FIND_IN_SOURCE, u"bank", std::nullopt), c.message);
        EXPECT_EQ(view_->selected_item(), c.item);
    }
    // The document, shown again, is still on the unit it was left on.
    select(document());
    EXPECT_EQ(view->current_record_index(), 2);
}

}  // namespace
}  // namespace qelt
