/*
 * Runs the work panel's lookups over test projects and checks what reaches the memory match view
 * and the term panel. Changing the current unit starts the lookups, and their results arrive while
 * events are pumped, hence the waits before the checks. The lookups refer to both views and own
 * the matches that the rows point to, so they must go before the frame does. Further tests cover
 * publishing a term, filling an empty target, a project bound to a group, and stopping in the
 * middle of a search.
 */
#include "editor/work_panel_lookups.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/bound_lookup_project.h"
#include "editor/lookup_test_project.h"
#include "editor/memory_match_view.h"
#include "editor/term_panel.h"
#include "testing/program_settings.h"
#include "testing/ui.h"

namespace qelt {
namespace {

using testing::CLookupProject;

const std::string exact_source = "the bank opens at nine every morning";
// The two sources differ in one word, nine against ten, so looking up the first gives an exact
// match and a fuzzy one whose order can be checked.
const testing::TEXT_PAIRS extra_pairs = {{exact_source, "银行每天早上九点开门。"},
                                         {"the bank opens at ten every morning", "银行每天早上十点开门。"}};

// The memory match view beside the term panel, as the work panel lays them out, with the lookups
// tied to them.
class CLookupFrame {
public:
    explicit CLookupFrame(CLookupProject& fixture) {
        frame = new wxFrame(nullptr, wxID_ANY, wxString::FromUTF8("记忆库"), wxDefaultPosition, wxSize(1100, 420));
        auto* sizer = new wxBoxSizer(wxHORIZONTAL);
        matches = new CTranslationMemoryView(frame);
        terms = new CTermPanel(frame);
        matches->SetMinSize(wxSize(200, 100));  // its best size is all its columns
        sizer->Add(matches, 3, wxEXPAND);
        sizer->Add(terms, 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->Show();
        frame->Layout();
        testing::pump_events();
        // Comes last because the lookups take references to both views; the data file then tells
        // them whose units they serve.
        lookups = std::make_unique<CWorkPanelLookups>(*fixture.project, *matches, *terms);
        lookups->set_data_file(fixture.file);
    }
    ~CLookupFrame() {
        // The lookups go first, while the views they refer to still exist. Destroy only schedules
        // the deletion of a top-level window, and pumping events lets it happen before the next
        // test.
        lookups.reset();
        frame->Destroy();
        testing::pump_events();
    }

    // The frame deletes the two views as its children, so these three are plain pointers; only the
    // lookups are owned here.
    wxFrame* frame;
    CTranslationMemoryView* matches;
    CTermPanel* terms;
    std::unique_ptr<CWorkPanelLookups> lookups;
};

TEST(WorkPanelLookups, MovingToAUnitShowsItsMatchesAndTerms) {
    CLookupProject fixture(20000, extra_pairs, {exact_source, "the old bridge crossed the river"});
    CLookupFrame window(fixture);
    window.lookups->on_current_unit_changed(&fixture.file->records[0], 0);
    ASSERT_TRUE(testing::pump_until([&] { return window.matches->row_count() >= 2 && window.terms->list().items().size() == 1; }));
    // The order of the rows is checked only after the search has ended, so that no late match can
    // still move them.
    ASSERT_TRUE(testing::pump_until([&] { return window.lookups->sources().memory_search_finished(); }));
    testing::pump_events();
    // Column 4 holds the translations. The exact match, 九点, has to stand above the fuzzy one, 十点.
    grid::CGridColumn* target = window.matches->model().find_column(4);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(window.matches->model().get_cell_display_text(*target, 0), u"银行每天早上九点开门。");
    EXPECT_EQ(window.matches->model().get_cell_display_text(*target, 1), u"银行每天早上十点开门。");
    EXPECT_EQ(window.terms->list().items()[0].term, u"bank");
    EXPECT_FALSE(testing::save_screenshot(*window.frame, "lookups_memory_matches").empty());

    // The next unit empties the view at once and then shows its own match.
    window.lookups->on_current_unit_changed(&fixture.file->records[1], 1);
    // Read without pumping events, so the old rows must be cleared inside the call itself.
    EXPECT_EQ(window.matches->row_count(), 0u);
    ASSERT_TRUE(testing::pump_until([&] { return window.matches->row_count() >= 1; }));
    EXPECT_EQ(window.matches->model().get_cell_display_text(*target, 0), u"旧桥横跨河流");
    ASSERT_TRUE(testing::pump_until([&] { return window.terms->list().items().empty(); }));

    // The rows point into the lookups' match list: they go with it, before the window paints again.
    window.lookups.reset();
    EXPECT_EQ(window.matches->row_count(), 0u);
}

// Adding a term publishes a new dictionary without stopping the lookups first; the unit is looked
// up again and the term panel shows the new term.
TEST(WorkPanelLookups, AnAddedTermIsPublishedAndShowsInTheTermPanel) {
    CLookupProject fixture(200, extra_pairs, {exact_source});
    CLookupFrame window(fixture);
    window.lookups->on_current_unit_changed(&fixture.file->records[0], 0);
    ASSERT_TRUE(testing::pump_until([&] { return window.terms->list().items().size() == 1; }));
    // Held as a running lookup would hold it. Adding the term must put a new snapshot in its
    // place, while this one keeps answering 0, not found, for "nine".
    const DICTIONARY_SNAPSHOT before = window.lookups->project_dictionary();
    // Cleared so that the mark checked below comes from add_term.
    fixture.project->modified = false;

    ASSERT_TRUE(window.lookups->add_term("nine", "九点", true, 0));
    EXPECT_NE(window.lookups->project_dictionary(), before);
    EXPECT_EQ(before->get_word_id("nine"), 0u) << "the snapshot a lookup may still read is unchanged";
    EXPECT_TRUE(fixture.project->modified);
    const auto shows_nine = [&] {
        const auto& items = window.terms->list().items();
        return std::any_of(items.begin(), items.end(), [](const auto& item) { return item.term == u"nine"; });
    };
    EXPECT_TRUE(testing::pump_until(shows_nine));
}

TEST(WorkPanelLookups, AutoTranslateFillsAnEmptyTargetOnceWithTheExactMatch) {
    CLookupProject fixture(2000, extra_pairs, {exact_source, "the bank opens at ten every evening"});
    CLookupFrame window(fixture);
    std::string target;
    int replaced = 0;
    const testing::ProgramSettings settings("auto_translate", "1");
    // Three callbacks stand for the sentence editor: a row is current, the length is that of the
    // local string, and replacements are counted. As the length is read from the same string, the
    // first fill makes the target non-empty and later ticks find nothing to fill.
    window.lookups->editor.has_current_row = [] { return true; };
    window.lookups->editor.target_length = [&] { return target.size(); };
    window.lookups->editor.replace_target_text = [&](const std::string& text) {
        target = text;
        ++replaced;
    };
    window.lookups->on_current_unit_changed(&fixture.file->records[0], 0);
    ASSERT_TRUE(testing::pump_until([&] { return replaced == 1; }));
    EXPECT_EQ(target, "银行每天早上九点开门。");
    // Later ticks leave it alone, and a unit whose best match is fuzzy is not filled.
    target.clear();
    // The memory has "ten every morning" and this unit says "ten every evening", so its best match
    // is fuzzy and the empty target must stay empty.
    window.lookups->on_current_unit_changed(&fixture.file->records[1], 1);
    ASSERT_TRUE(testing::pump_until([&] { return window.lookups->sources().memory_search_finished() &&
                                        window.matches->row_count() >= 1; }));
    // That nothing happens cannot be waited for, so events are pumped for another 600 ms after the
    // search to give an unwanted fill time to show.
    const auto settle = std::chrono::steady_clock::now() + std::chrono::milliseconds(600);
    testing::pump_until([&] { return std::chrono::steady_clock::now() > settle; });
    EXPECT_EQ(replaced, 1);
    EXPECT_TRUE(target.empty());
}

TEST(WorkPanelLookups, ABoundProjectShowsTheGroupsMatchesAndOffersItCommittedPairs) {
    const std::string unseen = "a sentence the group has never seen";
    testing::CBoundLookupProject bound({testing::group_sentence, unseen});
    CLookupFrame window(*bound.fixture);
    window.lookups->on_current_unit_changed(&bound.file().records[0], 0);
    // The project's exact match, the group's exact and fuzzy ones.
    ASSERT_TRUE(testing::pump_until([&] { return window.matches->row_count() == 3; }));
    testing::pump_events();
    grid::CGridColumn* target = window.matches->model().find_column(4);
    ASSERT_NE(target, nullptr);
    std::vector<std::u16string> shown;
    for (std::size_t row = 0; row < 3; ++row)
        shown.push_back(window.matches->model().get_cell_display_text(*target, row).value_or(u""));
    // The two exact matches may come in either order, so only they are sorted before comparing;
    // the fuzzy one must already be third.
    std::sort(shown.begin(), shown.begin() + 2);
    EXPECT_EQ(shown, (std::vector<std::u16string>{u"古桥横跨河流", u"旧桥横跨河流", u"旧桥横跨湖泊"}));

    // A committed target goes to the group's memory too, unawaited.
    CTranslationRecord& record = bound.file().records[1];
    record.target = "小组没见过的句子";
    window.lookups->on_unit_changed(1, 2);
    std::string found;
    // The call above returns before the group is known to have the pair, so the group's memory is
    // asked again and again until it finds it.
    ASSERT_TRUE(testing::pump_until([&] { return bound.project().find_group_exact_match(found, unseen).found; }));
    EXPECT_EQ(found, record.target);

    // Once the lookups are gone the client's answers reach nobody.
    window.lookups.reset();
    // There is no result to compare: the answer gets 300 ms to arrive, and a callback into the
    // destroyed lookups could bring the test down.
    bound.project().request_sentence_info(99, testing::group_sentence);
    const auto settle = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    testing::pump_until([&] { return std::chrono::steady_clock::now() > settle; });
}

TEST(WorkPanelLookups, ClosingDuringALookupOverALargeMemoryJoinsWithoutFreezing) {
    // The memory is made large so that a search is likely to be still running when it is stopped.
    // Each round uses its own unit.
    CLookupProject fixture(200000, {}, {"w1 w2 w3 w4 w5 w6 w7 w8", "w9 w10 w11 w12 w13 w14"});
    // The second round opens a new window over the same project, so stopping the first search must
    // leave the project usable.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        auto window = std::make_unique<CLookupFrame>(fixture);
        window->lookups->on_current_unit_changed(&fixture.file->records[round], round);
        // Past the waits: the memory lookup has been started.
        const auto started = std::chrono::steady_clock::now() + std::chrono::milliseconds(250);
        testing::pump_until([&] { return std::chrono::steady_clock::now() > started; });
        bool stopped = false;
        // The end is reported through the callback while events are pumped, so the flag it sets
        // has to outlive the wait.
        window->lookups->stop([&] { stopped = true; });
        ASSERT_TRUE(testing::pump_until([&] { return stopped; }));  // the window thread never waited
        // By the time the callback has run the search must be over, so destroying the window next
        // has no running search to wait for.
        EXPECT_TRUE(window->lookups->sources().memory_search_finished());
        window.reset();
    }
}

}  // namespace
}  // namespace qelt
