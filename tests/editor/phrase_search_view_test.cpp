// The "片段搜索" tab under the real toolkit: the project's memories searched for the selected
// phrase, the hits listed with the phrase in bold, sorted on request, and the group memory's hits
// joined from the stand-in group server.
#include "editor/phrase_search_view.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "editor/bound_lookup_project.h"
#include "grid/rtf_reader.h"
#include "project/data_file.h"
#include "project/project_file.h"
#include "project/tmx_import.h"
#include "testing/gate.h"
#include "testing/program_settings.h"
#include "testing/temp_dir.h"
#include "testing/ui.h"
#include "text/english_support.h"
#include "textcore/utf8.h"
#include "widgets/window_message_sink.h"

namespace qelt {
namespace {

constexpr std::uint32_t kSourceColumn = 2;
constexpr std::uint32_t kTargetColumn = 3;
constexpr std::uint32_t kNoteColumn = 4;

std::vector<std::string> shown_sources(const CTranslationMemorySearchView& view) {
    std::vector<std::string> sources;
    for (std::size_t row = 0; row < view.row_count(); ++row) sources.push_back(view.hit_at(row)->source);
    return sources;
}

std::u16string phrase_cell_text(CTranslationMemorySearchView& view, std::uint32_t column, std::size_t row) {
    grid::CGridColumn* binding = view.model().find_column(column);
    return binding ? binding->get_cell_text(view.model().data_source(), row, true).value_or(u"") : u"(no column)";
}

// The source cell as the grid paints it: its text and the part in bold.
std::pair<std::u16string, std::u16string> painted_source(CTranslationMemorySearchView& view, std::size_t row) {
    grid::CGridColumn* binding = view.model().find_column(kSourceColumn);
    const std::optional<grid::CELL_VALUE> value = binding->data->get_value(view.model().data_source(), row, kSourceColumn);
    if (!value) return {};
    const grid::STYLED_TEXT read = grid::read_rtf(value->bytes);
    const std::vector<std::uint8_t> styles = read.unit_styles();
    std::u16string bold;
    for (std::size_t i = 0; i < read.text.size() && i < styles.size(); ++i)
        if (styles[i] == 1) bold += read.text[i];
    return {read.text, bold};
}

CSentencePhraseRecord hit_of(std::string source, std::string target) {
    CSentencePhraseRecord hit;
    hit.source = std::move(source);
    hit.target = std::move(target);
    hit.length = 1;
    return hit;
}

class PhraseSearchViewTest : public ::testing::Test {
protected:
    PhraseSearchViewTest() {
        frame->SetClientSize(900, 400);
        frame->Show();
    }
    ~PhraseSearchViewTest() override {
        frame->Destroy();
        testing::pump_events();
    }

    // A project whose own memory is the road test's TMX, with a document that remembers a pair.
    void load_memories() {
        project->source_language_support = &english;
        std::vector<TEXT_PAIR> pairs;
        std::string error;
        ASSERT_TRUE(import_tmx_file(*project, testing::test_data_dir() / "project/tmx/road_memory.tmx",
                                    [](const auto&, int&, int&) { return true; }, pairs, error))
            << error;
        std::vector<CDynamicTMDatabase::TEXT_PAIR> views(pairs.begin(), pairs.end());
        ASSERT_EQ(project->memory.add_pairs(std::move(views)), 3u);
        auto document = std::make_unique<CDataFile>(u"合同.docx");
        document->memory.add_record(7, "Bottom right edge of the page", "页面右下边缘", "");
        project->root.add_child(std::move(document));
    }

    CTranslationMemorySearchView* make_view(CPhraseSearchRequests::SEARCH search = {}) {
        auto* view = new CTranslationMemorySearchView(frame, *project, std::move(search));
        view->SetSize(frame->GetClientSize());
        testing::pump_events();
        return view;
    }

    CEnglishSupport english{testing::bin_dir() / "language" / "english.model"};
    std::unique_ptr<CProjectFile> project = new_project_file(PROJECT_TRANSLATION, 2, 1);
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "片段搜索");
};

TEST_F(PhraseSearchViewTest, ListsTheMemorySentencesThatHoldThePhraseInBold) {
    load_memories();
    CTranslationMemorySearchView* view = make_view();
    EXPECT_FALSE(view->sorted());
    ASSERT_NE(view->search("bottom right"), 0u);
    ASSERT_TRUE(testing::pump_until([&] { return view->row_count() == 2; }));
    std::vector<std::string> sources = shown_sources(*view);
    std::sort(sources.begin(), sources.end());
    EXPECT_EQ(sources, (std::vector<std::string>{"Bottom right", "Bottom right edge of the page"}));
    for (std::size_t row = 0; row < view->row_count(); ++row) {
        const CSentencePhraseRecord& hit = *view->hit_at(row);
        SCOPED_TRACE(hit.source);
        const auto [text, bold] = painted_source(*view, row);
        EXPECT_EQ(text, utf8_view_to_wide(hit.source));
        EXPECT_TRUE(bold.starts_with(u"Bottom right")) << wide_to_utf8(bold);
        EXPECT_EQ(phrase_cell_text(*view, kTargetColumn, row), utf8_view_to_wide(hit.target));
        // The document's pair has no note of its own: the document's name stands there.
        const bool from_document = hit.source.ends_with("page");
        EXPECT_EQ(phrase_cell_text(*view, kNoteColumn, row), from_document ? u"合同.docx" : u"");
    }
    testing::save_screenshot(*frame, "phrase_search_hits");

    // A blank selection empties the list and searches nothing.
    EXPECT_EQ(view->search("  "), 0u);
    EXPECT_EQ(view->row_count(), 0u);
    EXPECT_EQ(view->model().current_row(), -1);
}

TEST_F(PhraseSearchViewTest, EditingTheTranslationChangesNoHit) {
    load_memories();
    CTranslationMemorySearchView* view = make_view();
    view->search("river");
    ASSERT_TRUE(testing::pump_until([&] { return view->row_count() == 1; }));
    const int target_position = view->model().get_column_index(view->model().find_column(kTargetColumn));
    view->editor_model().begin_edit(0, target_position, true, true);
    testing::pump_events();
    auto* editor = dynamic_cast<wxTextCtrl*>(view->editor_model().open_editor());
    ASSERT_NE(editor, nullptr);
    // GTK's entry takes no synthetic key presses: the text goes in as typing would leave it.
    editor->WriteText(wxString::FromUTF8("改过"));
    EXPECT_TRUE(view->editor_model().open_editor()->modified);
    EXPECT_TRUE(view->editor_model().end_edit());
    testing::pump_events();
    EXPECT_EQ(view->hit_at(0)->target, "这条河发源于山区。");
    EXPECT_EQ(phrase_cell_text(*view, kTargetColumn, 0), u"这条河发源于山区。");
}

TEST_F(PhraseSearchViewTest, SortedHitsListShortSourcesFirstThenByTarget) {
    testing::ProgramSettings sorting("sort_phrase_search", "1");
    CTranslationMemorySearchView* view = nullptr;
    view = make_view([&view](CTMPhraseSearchEngine&, const std::string&, std::uint32_t id) {
        for (const auto& hit : {hit_of("abcde", "五"), hit_of("ab", "乙"), hit_of("ab", "甲"), hit_of("zz", "丙")})
            view->requests().on_phrase_match(id, hit);
    });
    ASSERT_TRUE(view->sorted());
    view->search("phrase");
    ASSERT_TRUE(testing::pump_until([&] { return view->row_count() == 4; }));
    EXPECT_EQ(shown_sources(*view), (std::vector<std::string>{"ab", "ab", "zz", "abcde"}));
    // Equal sources: the bytewise smaller target first ("乙" E4 B9 99 before "甲" E7 94 B2).
    EXPECT_EQ(view->hit_at(0)->target, "乙");
    EXPECT_EQ(view->hit_at(1)->target, "甲");
}

TEST_F(PhraseSearchViewTest, ANewPhraseShowsOnlyItsOwnHits) {
    testing::CGate old_entered;
    testing::CGate old_released;
    testing::CGate old_finished;
    CTranslationMemorySearchView* view = nullptr;
    view = make_view([&](CTMPhraseSearchEngine&, const std::string& phrase, std::uint32_t id) {
        view->requests().on_phrase_match(id, hit_of(phrase + " 1", ""));
        if (phrase != "old") return;
        old_entered.open();
        old_released.wait();
        view->requests().on_phrase_match(id, hit_of(phrase + " 2", ""));
        old_finished.open();
    });
    view->search("old");
    old_entered.wait();
    ASSERT_TRUE(testing::pump_until([&] { return view->row_count() == 1; }));
    view->search("new");
    EXPECT_EQ(view->row_count(), 0u);
    old_released.open();
    old_finished.wait();
    ASSERT_TRUE(testing::pump_until([&] { return view->row_count() == 1; }));
    testing::pump_events();
    EXPECT_EQ(shown_sources(*view), std::vector<std::string>{"new 1"});
}

// Closing the tab while its search is held: the close stops the search (the held search sees the
// engine's stop flag and tries one late hit) and returns only once the worker has returned from
// it; nothing calls back afterwards.
TEST_F(PhraseSearchViewTest, ClosingDuringAHeldSearchStopsItAndJoinsTheWorker) {
    testing::CGate entered;
    std::atomic<int> searches = 0;
    std::atomic<bool> stop_seen = false;
    std::atomic<bool> returned = false;
    CTranslationMemorySearchView* view = nullptr;
    view = make_view([&](CTMPhraseSearchEngine& engine, const std::string& phrase, std::uint32_t id) {
        ++searches;
        CPhraseSearchRequests& requests = view->requests();
        requests.on_phrase_match(id, hit_of(phrase + " 1", ""));
        entered.open();
        // A cap, not a timing: a close that never stops the search fails here instead of hanging.
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!engine.stop && std::chrono::steady_clock::now() < give_up) std::this_thread::yield();
        stop_seen = engine.stop.load();
        requests.on_phrase_match(id, hit_of(phrase + " late", ""));
        returned = true;
    });
    view->search("old");
    entered.wait();
    ASSERT_TRUE(testing::pump_until([&] { return view->row_count() == 1; }));
    view->Destroy();
    EXPECT_TRUE(returned);
    EXPECT_TRUE(stop_seen);
    testing::pump_events();
    EXPECT_EQ(searches.load(), 1);
}

// The group memory's hits join the list for the request they answer, and only for it.
TEST(PhraseSearchGroupTest, GroupHitsJoinForTheCurrentRequestOnly) {
    testing::CBoundLookupProject bound{{testing::group_sentence}};
    CProjectFile& project = bound.project();
    auto* frame = new wxFrame(nullptr, wxID_ANY, "片段搜索");
    frame->SetClientSize(900, 400);
    frame->Show();
    auto* view = new CTranslationMemorySearchView(frame, project);
    view->SetSize(frame->GetClientSize());
    std::vector<std::uint32_t> announced;
    auto sink = std::make_shared<widgets::CWindowMessageSink>(*view, [&](unsigned message, const std::any& payload) {
        if (message != WM_GROUP_TM_PHRASES_READY) return;
        announced.push_back(std::any_cast<std::uint32_t>(payload));
        view->on_group_phrases_ready(announced.back());
    });
    project.set_group_notify_window(sink);

    const std::uint32_t id = view->search("old bridge");
    const auto shows_target = [&](const std::string& target) {
        const std::size_t rows = view->row_count();
        for (std::size_t row = 0; row < rows; ++row)
            if (view->hit_at(row)->target == target) return true;
        return false;
    };
    // The project's own memory and the group's two records.
    ASSERT_TRUE(testing::pump_until([&] { return shows_target("古桥横跨河流") && shows_target("旧桥横跨湖泊"); }));
    EXPECT_TRUE(shows_target("旧桥横跨河流"));
    EXPECT_EQ(announced, std::vector<std::uint32_t>{id});
    testing::save_screenshot(*frame, "phrase_search_group_hits");

    // An announcement for the request before adds nothing to the new one.
    const std::uint32_t next = view->search("crosses");
    EXPECT_GT(next, id);
    EXPECT_FALSE(view->requests().add_group_hits(id));
    view->cancel();
    project.set_group_notify_window(nullptr);
    sink->detach();
    frame->Destroy();
    testing::pump_events();
}

}  // namespace
}  // namespace qelt
