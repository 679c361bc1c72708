/*
 * Checks which variables the work panel fills in for a prompt: the languages, the current unit's
 * texts, what its two editors select and its terms. The one test compares the whole map, so an
 * extra variable fails it as much as a missing one. It moves from no document, through a unit with
 * a term but no translation, to a translated unit without terms.
 */
#include <gtest/gtest.h>

#include "editor/project_window_fixture.h"
#include "editor/prompt_variables.h"
#include "editor/sentence_editors.h"
#include "editor/term_panel.h"
#include "editor/translation_view.h"
#include "testing/ui.h"

namespace qelt {
namespace {

class WorkPanelPromptTest : public testing::ProjectWindowFixture {
protected:
    // The stale SourceSentence must be dropped or overwritten; with no document shown it has to
    // vanish altogether.
    TEMPLATE_VARIABLES variables() const {
        TEMPLATE_VARIABLES filled = {{"SourceSentence", "from before"}};
        work_panel()->fill_prompt_variables(filled);
        return filled;
    }
};

const TEMPLATE_VARIABLES LANGUAGES = {{"SourceLanguage", "English"},
                                      {"SourceLanguage:1", "英语"},
                                      {"TargetLanguage", "Chinese"},
                                      {"TargetLanguage:1", "简体中文"}};

TEST_F(WorkPanelPromptTest, TheCurrentUnitWithWhatItsEditorsSelectAndItsTerms) {
    project_->dictionary.edit([&](CDynamicDictionaryDatabase& edited) { return edited.add_word("bank", "银行", true, 0, false); });
    ASSERT_NE(work_panel(), nullptr);
    // No document shown yet: the languages alone.
    EXPECT_EQ(variables(), LANGUAGES);

    select(document());
    CSentenceEditorView* view = editor();
    ASSERT_NE(view, nullptr);
    view->select_and_edit(0);
    const CTermListView& terms = work_panel()->main_panel()->term_panel().list();
    ASSERT_TRUE(testing::pump_until([&] { return terms.items().size() == 1; }));
    view->source_editor().SetSelection(3, 9);  // " bank " with its spaces
    TEMPLATE_VARIABLES expected = LANGUAGES;
    expected.insert({{"SourceSentence", "The bank opens at nine."},
                     {"SourceSelection", "bank"},
                     {"TargetSelection", ""},
                     {"TermList", "bank(银行)"}});
    EXPECT_EQ(variables(), expected);

    // A translated unit: its translation, and what the target editor selects.
    view->select_and_edit(2);
    ASSERT_TRUE(testing::pump_until([&] { return terms.items().empty(); }));
    // Editor positions count UTF-8 bytes, three per character here: "这里" takes 0 to 6 and "没有" 6
    // to 12.
    view->target_editor().SetSelection(6, 12);  // "没有"
    expected = LANGUAGES;
    // Without terms the TermList key is absent, whereas an empty selection keeps its key with an
    // empty value.
    expected.insert({{"SourceSentence", "Nothing here was translated."},
                     {"TargetSentence", "这里没有翻译过。"},
                     {"SourceSelection", ""},
                     {"TargetSelection", "没有"}});
    EXPECT_EQ(variables(), expected);
}

}  // namespace
}  // namespace qelt
