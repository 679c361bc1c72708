#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "editor/project_window_fixture.h"
#include "editor/term_panel.h"
#include "editor/translation_view.h"
#include "project/published_dictionary.h"
#include "projectview/project_commands.h"
#include "testing/dialog_script.h"
#include "testing/ui.h"
#include "wordtoolsview/word_freq_dialog.h"
#include "wordtoolsview/word_list_view.h"
#include "../wordtoolsview/word_tool_steps.h"

namespace qelt {
namespace {

// The word tools run from the project window while its editor shows a unit: what they keep goes
// into the project dictionary when their window closes, and the editor's term panel shows it
// without the unit being chosen again.
class WordToolTermsTest : public testing::ProjectWindowFixture {
protected:
    bool term_panel_shows(std::u16string_view term) const {
        const auto& items = work_panel()->main_panel()->term_panel().list().items();
        return std::any_of(items.begin(), items.end(), [&](const TERM_LIST_ITEM& item) { return item.term == term; });
    }

    // Inside the window: "加入词语" "bridge", its translation typed and kept with Enter, F5.
    void keep_bridge_as_term(CWordFreqDialog& window) {
        testing::add_listed_word(script_, window, "bridge");
        CWordListView& list = window.list();
        ASSERT_EQ(list.rows().size(), 1u);
        testing::type_into_cell(list, 2, u"桥");
        list.model().set_current_row(0, false, true, true);
        testing::send_key(list.body(), WXK_F5);
        EXPECT_EQ(list.records()[list.rows()[0]].flags & WORD_TERM_MARK, WORD_TERM_MARK);
        EXPECT_TRUE(project_->dictionary.snapshot()->entries.empty()) << "nothing reaches the dictionary before closing";
        EXPECT_FALSE(term_panel_shows(u"bridge"));
    }

    testing::CDialogScript script_;
};

TEST_F(WordToolTermsTest, ATermKeptInTheWordFrequencyWindowShowsInTheTermPanelWhenItCloses) {
    select(document());
    CSentenceEditorView* view = editor();
    ASSERT_NE(view, nullptr);
    view->select_and_edit(1);  // "The old bridge crosses the river."
    testing::pump_events();
    ASSERT_FALSE(term_panel_shows(u"bridge"));

    script_.then([&](wxDialog& shown) {
        shown.CallAfter([&] {
            auto& window = dynamic_cast<CWordFreqDialog&>(shown);
            keep_bridge_as_term(window);
            // The translation's cell editor is still open on the only row: Escape closes the window.
            testing::send_dialog_key(window, window.list().body(), WXK_ESCAPE);
            if (!window.IsModal()) return;
            ADD_FAILURE() << "Escape left the window open";
            window.EndModal(wxID_CANCEL);
        });
        return static_cast<int>(wxID_NONE);
    });
    view_->on_command(CMD_WORD_FREQUENCY);
    EXPECT_EQ(script_.asked, (std::vector<std::string>{"词频统计|", "加入词语|"}));

    const DICTIONARY_SNAPSHOT dictionary = project_->dictionary.snapshot();
    ASSERT_EQ(dictionary->entries.size(), 1u);
    EXPECT_NE(dictionary->entries[0].flags & DICTIONARY_TERM_FLAG, 0);
    EXPECT_EQ(dictionary->entries[0].translation_text(), "桥");
    EXPECT_TRUE(testing::pump_until([&] { return term_panel_shows(u"bridge"); }));
    EXPECT_EQ(view->current_record_index(), 1) << "the unit stays chosen";
}

}  // namespace
}  // namespace qelt
