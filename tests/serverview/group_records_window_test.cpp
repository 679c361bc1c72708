// The window of a group's term base and memory against the stand-in group server: the first view
// of each role, the list of at most 10,000 pairs, texts fetched for the painted rows only, and an
// entry changed on the server showing its new text.
#include "serverview/group_records_window.h"

#include "base/settings_store.h"
#include "grid/font_cache.h"
#include "grid/wx_text.h"
#include "group_window_test.h"
#include "server/group_transfer.h"

#include "testing/cell_ink.h"
#include "testing/controls.h"
#include "testing/dialog_script.h"
#include "testing/ui.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include <algorithm>

namespace qelt::serverview {
namespace {

using qelt::testing::CPeerProcess;
using qelt::testing::find_control;
using server::TERM_TRANSFER_RECORD;

// The numbers must match the ids spelled in the --member switches of records_start_store and
// connect_slow, because the seeded records name their creators by these values.
constexpr std::uint32_t records_alice = 42;
constexpr std::uint32_t records_bob = 7;

// The third field of a --member switch is the role. Bob stays at role 1 whatever alice gets, so a
// test can seed the store through bob even when alice's role would not let her upload confirmed
// entries.
std::unique_ptr<CPeerProcess> records_start_store(int alice_role) {
    return server::start_group_peer({"--member", "alice:42:" + std::to_string(alice_role), "--member", "bob:7:1",
                                     "--store", "--group", "9:组", "--common", "通用"},
                                    false);
}

// Terms 1..count: alice's unconfirmed, alice's confirmed and bob's in turn.
std::vector<TERM_TRANSFER_RECORD> records_seeded_terms(std::size_t count) {
    std::vector<TERM_TRANSFER_RECORD> terms;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string n = std::to_string(i + 1);
        // The flag goes with i % 3 == 1, which is an entry of alice, so bob's entries are all
        // unconfirmed. With a count of 9, alice's unconfirmed terms are 1, 4 and 7, her confirmed
        // ones 2, 5 and 8, and bob's 3, 6 and 9. The expected rows in the tests below follow from
        // this pattern.
        const auto flags = static_cast<std::uint16_t>(i % 3 == 1 ? server::term_transfer_confirmed : 0);
        terms.push_back({flags, i % 3 == 2 ? records_bob : records_alice, "term " + n, "译" + n, i == 0 ? "注" : ""});
    }
    return terms;
}

// A failed assertion here leaves just this helper, not the test that called it, so a test with a
// failed seeding goes on and fails again at its own row counts.
void records_seed(server::CProjectGroupClient& client, const std::vector<TERM_TRANSFER_RECORD>& terms) {
    CTaskProgress progress;
    ASSERT_EQ(server::upload_records(terms, [&](std::string_view chunk) { return client.upload_term_later(chunk); },
                                     progress),
              "");
}

// Such a step answers its dialog with a fixed result and touches none of its controls. It suits
// plain questions and messages; a step that must work inside a dialog returns wxID_NONE and queues
// its work instead.
qelt::testing::CDialogScript::STEP answer(int id) {
    return [id](wxDialog&) { return id; };
}

// Chooses the entry as the user does.
void select_choice(wxWindow& dialog, int id, int entry) {
    auto* choice = find_control<wxChoice>(dialog, id);
    choice->SetSelection(entry);
    // SetSelection on a wxChoice sends no event, so the event is built by hand and given to the
    // control's handler. Without it the selection would change and the window would read nothing.
    // Entry 0 of both filters means no restriction; in the state filter 1 is unconfirmed and 2 is
    // confirmed.
    wxCommandEvent event(wxEVT_CHOICE, id);
    event.SetEventObject(choice);
    event.SetInt(entry);
    choice->GetEventHandler()->ProcessEvent(event);
}

// Gives the cell's text as UTF-8, and an empty string while the row has no text yet, which
// texts_arrive relies on. The column is used without a check, so the id must be one the list has:
// 2 is the state, 3 the member, 4 the source, 5 the target and 6 the note.
std::string cell(CGroupRecordListView& list, std::size_t row, std::uint32_t column_id) {
    const grid::CGridColumn* column = list.model().find_column(column_id);
    return grid::to_wx(column->get_cell_text(list.model().data_source(), row, true).value_or(u"")).utf8_string();
}

// Paints until the row's texts came.
bool texts_arrive(CGroupRecordListView& list, std::size_t row) {
    // Painting is what makes the list ask for missing texts, so each round refreshes before it
    // looks. The source in column 4 stands for the whole row, therefore this works for records
    // with a source that is not empty and for rows that are in view. Waiting for the fetch to end
    // as well lets the other painted rows settle.
    return qelt::testing::pump_until([&] {
        list.Refresh();
        return !cell(list, row, 4).empty() && !list.fetching();
    });
}

class GroupRecordsWindowTest : public GroupWindowTest {
protected:
    // The window of the member runs `inside` in its modal loop, then closes.
    // The dialogs `inside` opens take the steps in turn.
    void run_window(server::MEMBER_CLIENT& member, server::RECORD_KIND kind,
                    std::function<void(CGroupRecordsDlg&)> inside,
                    std::vector<qelt::testing::CDialogScript::STEP> steps = {}) {
        // The records window is itself a scripted dialog and takes this first step. The work is
        // queued with CallAfter so that it runs in the window's own modal loop. A failed ASSERT in
        // `inside` returns from that function alone, so EndModal is still reached and the test
        // does not hang in an open window.
        script_.then([inside = std::move(inside)](wxDialog& dialog) {
            dialog.CallAfter([&dialog, inside] {
                inside(dynamic_cast<CGroupRecordsDlg&>(dialog));
                dialog.EndModal(wxID_CANCEL);
            });
            return wxID_NONE;
        });
        // These go in after the window's own step because the script hands out steps in order. Put
        // before it, the first of them would be spent on the records window.
        for (auto& step : steps) script_.then(std::move(step));
        CServerRequest request(*window_);
        ASSERT_TRUE(show_group_records(*window_, request, *member.client, kind));
        // show_group_records returns before the window is seen. The reply to the first read is
        // handled while events are pumped, so the modal loop runs nested in this wait, and what
        // `inside` wrote to the caller's variables is there when run_window returns.
        ASSERT_TRUE(qelt::testing::pump_until([&] { return !request.busy(); }));
        qelt::testing::pump_events();
    }
    // alice's client, patient enough for a server that answers every request 300 ms late.
    server::MEMBER_CLIENT& connect_slow() {
        slow_peer_ = server::start_group_peer(
            {"--member", "alice:42:1", "--store", "--group", "9:组", "--delay-ms", "300"}, false);
        // Starts from the short timing and raises two limits to 5000 ms, against a delay of 300 ms
        // for each reply. The remaining timings stay short.
        server::GROUP_SERVER_TIMING patient = server::short_group_timing();
        patient.request_limit = std::chrono::milliseconds(5000);
        patient.request_wait = std::chrono::milliseconds(5000);
        return connect(*slow_peer_, "alice", patient);
    }

    // Held by the fixture so that the server process outlives connect_slow; a local one would end
    // before the returned client is used.
    std::unique_ptr<CPeerProcess> slow_peer_;
};

TEST_F(GroupRecordsWindowTest, EachRoleFirstSeesItsOwnUnconfirmedEntriesWithTheCommandsItMayUse) {
    struct Case {
        int role;
        bool member_filter, settings;
    };
    // Each case starts its own server, since the role is fixed by the switches at the start. Role
    // 4 may neither choose a member nor see the settings, role 3 may choose a member, and role 1
    // may do both.
    for (const Case& c : {Case{4, false, false}, Case{3, true, false}, Case{1, true, true}}) {
        SCOPED_TRACE(c.role);
        const auto peer = records_start_store(c.role);
        // Bob does the seeding, so the same nine terms are there for every role of alice.
        records_seed(*connect(*peer, "bob").client, records_seeded_terms(9));
        server::MEMBER_CLIENT& member = connect(*peer, "alice");
        run_window(member, server::RECORD_KIND::term, [&](CGroupRecordsDlg& dialog) {
            auto& list = dialog.list();
            EXPECT_EQ(dialog.filter().member, records_alice);
            EXPECT_EQ(dialog.filter().state, 1);
            // The nine terms hold three unconfirmed ones of alice: 1, 4 and 7. Bob's unconfirmed
            // 3, 6 and 9 must be missing although role 1 could choose to see them.
            ASSERT_EQ(list.keys().size(), 3u);
            ASSERT_TRUE(texts_arrive(list, 2));
            EXPECT_EQ(cell(list, 0, 1), "1");
            EXPECT_EQ(cell(list, 0, 2), "未审核");
            EXPECT_EQ(cell(list, 0, 3), "alice");
            EXPECT_EQ(cell(list, 0, 4), "term 1");
            EXPECT_EQ(cell(list, 0, 5), "译1");
            EXPECT_EQ(cell(list, 0, 6), "注");
            EXPECT_EQ(cell(list, 1, 4), "term 4");
            EXPECT_EQ(cell(list, 2, 4), "term 7");
            auto* members = find_control<wxChoice>(dialog, ID_MEMBER_FILTER);
            // The choice is disabled for role 4 and still shows alice, so the user can read whose
            // entries are listed. The settings button, in contrast, is hidden rather than
            // disabled.
            EXPECT_EQ(members->IsEnabled(), c.member_filter);
            EXPECT_EQ(members->GetStringSelection(), "alice");
            EXPECT_EQ(find_control<wxButton>(dialog, ID_REFERENCE_SETTINGS)->IsShown(), c.settings);
            if (c.role == 1) qelt::testing::save_screenshot(dialog, "group_term_window");
        });
        // Shows that the window really opened and took its step. Otherwise the checks inside the
        // lambda would have been passed over in silence.
        EXPECT_TRUE(script_.all_answered());
    }
}

TEST_F(GroupRecordsWindowTest, TheFiltersListWhatTheyChooseAndAtMostTenThousandPairs) {
    const auto peer = records_start_store(1);
    // This is 50 more than the limit, so a list without filters has to be cut. The first view
    // still fits: every third term is alice's and unconfirmed, which makes 3350 rows.
    records_seed(*connect(*peer, "bob").client, records_seeded_terms(10050));
    server::MEMBER_CLIENT& member = connect(*peer, "alice");
    run_window(member, server::RECORD_KIND::term, [&](CGroupRecordsDlg& dialog) {
        // The list, built while the window was frozen, got its scroll bar when the window was thawed.
        grid::CGridContentViewCtrl& body = dialog.list().body();
        // The scroll range is counted in rows, so it can be compared with the number of keys
        // directly.
        EXPECT_EQ(body.GetScrollRange(wxVERTICAL), static_cast<int>(dialog.list().keys().size()));
        select_choice(dialog, ID_MEMBER_FILTER, 0);
        // Waiting here keeps the two choices apart. This read lists the unconfirmed terms of both
        // members, 6700 of them, and the next one meets the limit.
        ASSERT_TRUE(qelt::testing::pump_until([&] { return !dialog.busy(); }));
        select_choice(dialog, ID_STATE_FILTER, 0);
        ASSERT_TRUE(qelt::testing::pump_until([&] { return !dialog.busy(); }));
        EXPECT_EQ(dialog.filter().member, 0u);
        EXPECT_EQ(dialog.list().keys().size(), max_listed_records);
        EXPECT_EQ(body.GetScrollRange(wxVERTICAL), static_cast<int>(max_listed_records));
        ASSERT_TRUE(texts_arrive(dialog.list(), 0));
        // The third term is bob's, so his name at row 2 shows that the member filter was lifted.
        EXPECT_EQ(cell(dialog.list(), 2, 3), "bob");
        // Only the painted rows were fetched.
        EXPECT_LT(member.client->term_cache()->size(), 200u);
    });
}

TEST_F(GroupRecordsWindowTest, TheMemoryWindowShowsTheRecordsOfItsFilters) {
    const auto peer = records_start_store(2);
    std::vector<server::TM_TRANSFER_RECORD> records(45);
    for (std::size_t i = 0; i < records.size(); ++i) {
        // The bitwise or binds more tightly than the conditional, so just bob's records get the
        // confirmed bit. A memory record keeps its creator and its state in this one field, while
        // a term has a separate creator. Of 45 records, the 23 at even positions are alice's and
        // unconfirmed, and the 22 at odd positions are bob's and confirmed.
        records[i].flags = i % 2 == 0 ? records_alice : records_bob | server::memory_transfer_confirmed;
        records[i].source = "Sentence " + std::to_string(i + 1) + ".";
        // The record at position 1 is bob's first, so it becomes row 0 once the confirmed entries
        // are listed, with a record of one line below it for comparison.
        records[i].target = i == 1 ? "第一行\n第二行\n第三行" : "句子" + std::to_string(i + 1) + "。";
    }
    CTaskProgress progress;
    server::MEMBER_CLIENT& administrator = connect(*peer, "bob");
    ASSERT_EQ(server::upload_records(
                  records, [&](std::string_view chunk) { return administrator.client->upload_tm_record_later(chunk); },
                  progress),
              "");
    server::MEMBER_CLIENT& leader = connect(*peer, "alice");
    run_window(leader, server::RECORD_KIND::memory, [&](CGroupRecordsDlg& dialog) {
        EXPECT_EQ(dialog.GetTitle().utf8_string(), "项目组记忆库");
        // The first view has the same filters as the term window: the member's own unconfirmed
        // records, here the 23 at even positions.
        EXPECT_EQ(dialog.list().keys().size(), 23u);
        select_choice(dialog, ID_MEMBER_FILTER, 0);
        ASSERT_TRUE(qelt::testing::pump_until([&] { return !dialog.busy(); }));
        select_choice(dialog, ID_STATE_FILTER, 2);
        ASSERT_TRUE(qelt::testing::pump_until([&] { return !dialog.busy(); }));
        // All members and the confirmed state leave bob's 22 records.
        ASSERT_EQ(dialog.list().keys().size(), 22u);
        ASSERT_TRUE(texts_arrive(dialog.list(), 0));
        EXPECT_EQ(cell(dialog.list(), 0, 2), "已审核");
        EXPECT_EQ(cell(dialog.list(), 0, 3), "bob");
        EXPECT_EQ(cell(dialog.list(), 0, 4), "Sentence 2.");
        EXPECT_EQ(cell(dialog.list(), 0, 5), "第一行\n第二行\n第三行");
        // The record of three lines has the taller row.
        ASSERT_TRUE(texts_arrive(dialog.list(), 1));
        EXPECT_GT(dialog.list().model().get_row_height(0), dialog.list().model().get_row_height(1));
        qelt::testing::save_screenshot(dialog, "group_memory_window");
    });
}

// A font of `scale` times the interface font's size for each of `languages`, in a fresh cache.
wxFont records_enlarge_language_fonts(const CSettingsStore& settings, const std::vector<std::uint16_t>& languages,
                              double scale) {
    // Languages that are not passed keep what a new cache gives them, so an empty list of
    // languages yields the plain fonts to compare against.
    grid::CFontCache& cache = grid::create_font_cache(settings);
    wxFont large = cache.default_font();
    // The fractional size keeps the scale exact: 9 points times 1.5 is 13.5, which a whole point
    // size would round.
    large.SetFractionalPointSize(large.GetFractionalPointSize() * scale);
    for (const std::uint16_t language : languages) cache.put_font(language, large);
    // The caller compares this font with the one the list reports for a column.
    return large;
}

TEST_F(GroupRecordsWindowTest, SourceAndTargetColumnsFollowTheProjectLanguagesFonts) {
    const auto peer = records_start_store(1);
    server::MEMBER_CLIENT& member = connect(*peer, "alice");
    records_seed(*member.client, records_seeded_terms(9));
    std::vector<server::TM_TRANSFER_RECORD> records(3);
    for (std::size_t i = 0; i < records.size(); ++i) {
        records[i].flags = alice;
        records[i].source = "Sentence " + std::to_string(i + 1) + " of the memory.";
        records[i].target = "记忆库的第" + std::to_string(i + 1) + "个句子。";
    }
    CTaskProgress progress;
    ASSERT_EQ(server::upload_records(records, [&](std::string_view chunk) { return member.client->upload_tm_record_later(chunk); },
                                     progress),
              "");
    // The pair holds the source language in its low 16 bits and the target language in its high 16
    // bits. For example, 0x00020001 gives source 1 and target 2.
    const std::uint32_t pair = member.client->language_pair();
    const auto source_language = static_cast<std::uint16_t>(pair & 0xFFFF);
    const auto target_language = static_cast<std::uint16_t>(pair >> 16);
    // What is measured on one painted row: its height and the height of the ink in the column
    // under test and in the other language's column.
    struct PAINTED {
        int height = 0;
        int column_ink = 0;
        int other_ink = 0;
    };
    struct Case {
        const char* name;
        server::RECORD_KIND kind;
        std::uint32_t column;
        std::uint16_t language;
        std::uint32_t other;  // the other language's column, which keeps its font
    };
    const Case cases[] = {
        {"term source", server::RECORD_KIND::term, 4, source_language, 5},
        {"term target", server::RECORD_KIND::term, 5, target_language, 4},
        {"memory source", server::RECORD_KIND::memory, 4, source_language, 5},
        {"memory target", server::RECORD_KIND::memory, 5, target_language, 4},
    };
    CSettingsStore settings;
    // Ends the font cache on every way out, also when an ASSERT returns early. It is declared
    // after the settings the cache was created from, so it is destroyed before them.
    struct CACHE_END {
        ~CACHE_END() { grid::destroy_font_cache(); }
    } cache_end;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto paint = [&](const std::vector<std::uint16_t>& enlarged) {
            // The fonts are put in the cache before the window opens, so the list is built with
            // them and needs no notice of a change.
            const wxFont large = records_enlarge_language_fonts(settings, enlarged, 3);
            // Filled from inside the window's modal loop. If the texts do not come it keeps its
            // zeros, which the check of the first measurement catches.
            PAINTED painted;
            run_window(member, c.kind, [&](CGroupRecordsDlg& dialog) {
                CGroupRecordListView& list = dialog.list();
                ASSERT_TRUE(texts_arrive(list, 1));
                EXPECT_EQ(list.cell_font(c.other), grid::interface_font());
                EXPECT_EQ(list.cell_font(1), grid::interface_font());
                // With nothing enlarged, `large` was given to no language, so there is no column
                // to compare it with.
                if (!enlarged.empty()) {
                    EXPECT_EQ(list.cell_font(c.column), large);
                }
                // Row 1 is measured because its text is the one waited for above.
                painted = {list.model().get_row_height(1), qelt::testing::painted_ink_height(list, 1, c.column),
                           qelt::testing::painted_ink_height(list, 1, c.other)};
            });
            return painted;
        };
        const PAINTED before = paint({});
        ASSERT_GT(before.column_ink, 0);
        const PAINTED after = paint({c.language});
        // The font is three times as large, yet the checks ask for a little more than twice the
        // size. A row of 20 pixels must pass 40, not reach 60, since padding and rounding need not
        // grow with the font.
        EXPECT_GT(after.height, 2 * before.height);
        EXPECT_GT(after.column_ink, 2 * before.column_ink);
        // Equality, not a tolerance: enlarging one language must leave the glyphs of the other
        // column exactly as they were, even though the row around them is taller.
        EXPECT_EQ(after.other_ink, before.other_ink);
    }
    // Both languages a half larger: the rows grow with them and every text shows whole.
    records_enlarge_language_fonts(settings, {source_language, target_language}, 1.5);
    run_window(member, server::RECORD_KIND::memory, [&](CGroupRecordsDlg& dialog) {
        // Row 2 is the last of the three records, so the picture is taken when the list is filled.
        ASSERT_TRUE(texts_arrive(dialog.list(), 2));
        qelt::testing::save_screenshot(dialog, "group_memory_language_fonts");
    });
}

TEST_F(GroupRecordsWindowTest, TheTermListsHeaderOrdersBySourceOrIdAndTheStateFilterKeepsTheOrder) {
    const auto peer = records_start_store(1);
    std::vector<TERM_TRANSFER_RECORD> terms;
    // All three are alice's and unconfirmed, so the first view and the view of all states hold the
    // same rows and any difference is one of order. They are uploaded in an order that is not
    // alphabetical, which keeps the order by id apart from the order by source.
    for (const char* source : {"pear", "apple", "melon"}) terms.push_back({0, records_alice, source, "译", ""});
    records_seed(*connect(*peer, "bob").client, terms);
    server::MEMBER_CLIENT& member = connect(*peer, "alice");
    run_window(member, server::RECORD_KIND::term, [&](CGroupRecordsDlg& dialog) {
        auto& list = dialog.list();
        // Waits for the list to be read again, then for its last row's text, before it takes the
        // three sources. It uses EXPECT because ASSERT cannot be used in a function that returns a
        // value.
        const auto sources = [&] {
            EXPECT_TRUE(qelt::testing::pump_until([&] { return !dialog.busy(); }));
            EXPECT_TRUE(texts_arrive(list, 2));
            return std::vector<std::string>{cell(list, 0, 4), cell(list, 1, 4), cell(list, 2, 4)};
        };
        EXPECT_EQ(sources(), (std::vector<std::string>{"pear", "apple", "melon"}));
        auto* source_section = list.model().header.find_section(4);
        // A click on a section starts a new read from the server, which is why `sources` waits for
        // the window before it looks at the rows.
        list.header().on_section_click(source_section);
        EXPECT_EQ(sources(), (std::vector<std::string>{"apple", "melon", "pear"}));
        // The new filter reads the list again. If that read fell back to the order by id, pear
        // would be first.
        select_choice(dialog, ID_STATE_FILTER, 0);
        EXPECT_EQ(sources(), (std::vector<std::string>{"apple", "melon", "pear"}));
        list.header().on_section_click(list.model().header.find_section(1));
        EXPECT_EQ(sources(), (std::vector<std::string>{"pear", "apple", "melon"}));
    });
}

TEST_F(GroupRecordsWindowTest, AnEntryChangedOnTheServerShowsItsNewTextAtTheNextPaint) {
    const auto peer = records_start_store(1);
    records_seed(*connect(*peer, "bob").client, records_seeded_terms(3));
    server::MEMBER_CLIENT& member = connect(*peer, "alice");
    // alice again, elsewhere: the window's cache does not see this change.
    server::MEMBER_CLIENT& elsewhere = connect(*peer, "alice");
    run_window(member, server::RECORD_KIND::term, [&](CGroupRecordsDlg& dialog) {
        ASSERT_TRUE(texts_arrive(dialog.list(), 0));
        // A key is the pair of id and version. Both go into variables of their own because the
        // reload below replaces the list's keys.
        std::uint32_t id = dialog.list().keys()[0].first;
        std::uint32_t version = dialog.list().keys()[0].second;
        ASSERT_EQ(elsewhere.client->update_term(id, version, 0, "新译文", ""), "");
        qelt::testing::click_button(dialog, ID_RELOAD_RECORDS);
        ASSERT_TRUE(qelt::testing::pump_until([&] { return !dialog.busy(); }));
        // texts_arrive would not do here: it looks at the source, which the update left alone, and
        // would be content with the old row. The target itself is awaited, with a refresh each
        // time so that a paint can ask for the new text.
        ASSERT_TRUE(qelt::testing::pump_until([&] {
            dialog.list().Refresh();
            return cell(dialog.list(), 0, 5) == "新译文";
        }));
        // The reloaded key must carry the version this variable holds after the update. An old
        // version in the key would mean that the list had not been read again.
        EXPECT_EQ(dialog.list().keys()[0].second, version);
    });
}

// Selects exactly the rows, as clicks with Ctrl do.
void select_rows(CGroupRecordListView& list, std::initializer_list<std::size_t> rows) {
    // Earlier choices are cleared first, so a call replaces the selection instead of adding to it.
    // Rows are positions in the list from 0, not term numbers.
    list.model().selection()->clear();
    for (const std::size_t row : rows) list.model().selection()->set_selected(row, true);
}

// Reads the server's terms block by block with no filters until a block comes empty. The index
// counts blocks, not terms. Tests use it to see what the server stored, apart from what the window
// shows.
std::vector<TERM_TRANSFER_RECORD> server_terms(server::CProjectGroupClient& client) {
    std::vector<TERM_TRANSFER_RECORD> all, block;
    for (std::uint32_t index = 0;; ++index) {
        EXPECT_EQ(client.download_term(block, 0, 0, index, server::term_download_block), "");
        if (block.empty()) return all;
        all.insert(all.end(), block.begin(), block.end());
    }
}

TEST_F(GroupRecordsWindowTest, ConfirmingAsksFirstAndTakesOnlyTheUnconfirmedEntriesThatCame) {
    const auto peer = records_start_store(3);
    records_seed(*connect(*peer, "bob").client, records_seeded_terms(6));
    server::MEMBER_CLIENT& reviewer = connect(*peer, "alice");
    run_window(reviewer, server::RECORD_KIND::term, [&](CGroupRecordsDlg& dialog) {
        auto& list = dialog.list();
        select_choice(dialog, ID_STATE_FILTER, 0);
        ASSERT_TRUE(qelt::testing::pump_until([&] { return !dialog.busy(); }));
        // The last row's text is awaited first, as confirming takes the entries that came.
        ASSERT_TRUE(texts_arrive(list, 3));
        ASSERT_EQ(list.keys().size(), 4u);  // terms 1, 2, 4, 5
        // Only a confirmed entry chosen: nothing is asked.
        select_rows(list, {1});
        dialog.confirm_selected();
        // Rows 0, 1 and 2 are terms 1, 2 and 4. Term 2 is confirmed already, so a Yes concerns
        // terms 1 and 4. After the No the selection is still there, so the second call asks the
        // same question without selecting again.
        select_rows(list, {0, 1, 2});
        dialog.confirm_selected();  // answered No
        dialog.confirm_selected();  // answered Yes
        ASSERT_TRUE(qelt::testing::pump_until([&] { return !dialog.busy(); }));
        ASSERT_TRUE(texts_arrive(list, 3));
        EXPECT_EQ(cell(list, 2, 2), "已审核");
        // The list read after the confirmation starts without a selection, so a second command
        // cannot act on rows chosen before it.
        EXPECT_TRUE(list.selected_rows().empty());
    }, {answer(wxID_NO), answer(wxID_YES)});
    // An entry is a caption, a bar and the message. The first is the window itself; two questions
    // follow for three calls, which shows that the choice of a confirmed entry alone asked
    // nothing.
    EXPECT_EQ(script_.asked, (std::vector<std::string>{"项目组词典|", "项目组词典|确认核准所选的术语?",
                                                       "项目组词典|确认核准所选的术语?"}));
    std::vector<bool> confirmed;
    for (const TERM_TRANSFER_RECORD& term : server_terms(*reviewer.client))
        confirmed.push_back((term.flags & server::term_transfer_confirmed) != 0);
    // Terms 1 and 4 changed, 2 and 5 were confirmed from the start, and bob's 3 and 6 stay
    // unconfirmed.
    EXPECT_EQ(confirmed, (std::vector<bool>{true, true, false, true, true, false}));
}

TEST_F(GroupRecordsWindowTest, ATranslatorDeletesAndClearsOnlyOwnUnconfirmedEntriesAfterTheQuestions) {
    const auto peer = records_start_store(4);
    records_seed(*connect(*peer, "bob").client, records_seeded_terms(9));
    server::MEMBER_CLIENT& translator = connect(*peer, "alice");
    std::vector<std::vector<int>> menus;
    run_window(translator, server::RECORD_KIND::term, [&](CGroupRecordsDlg& dialog) {
        auto& list = dialog.list();
        // Takes the place of the popup menu, which would wait for a user. It notes the ids
        // offered, without separators, and picks the first one, so the menu must hold at least one
        // command.
        dialog.choose_menu = [&menus](wxWindow&, wxMenu& menu, wxPoint) {
            std::vector<int> items;
            for (const wxMenuItem* item : menu.GetMenuItems())
                if (!item->IsSeparator()) items.push_back(item->GetId());
            menus.push_back(items);
            return items.front();
        };
        ASSERT_TRUE(texts_arrive(list, 2));
        // "所有": no menu for a translator.
        select_choice(dialog, ID_STATE_FILTER, 0);
        ASSERT_TRUE(qelt::testing::pump_until([&] { return !dialog.busy(); }));
        // No menu may come up here. One that did would add an entry to `menus` and take an answer
        // meant for a later question.
        dialog.open_record_menu({10, 10});
        select_choice(dialog, ID_STATE_FILTER, 1);
        ASSERT_TRUE(qelt::testing::pump_until([&] { return !dialog.busy(); }));
        // Alice's unconfirmed terms are 1, 4 and 7, so row 1 is term 4. With a row selected the
        // menu offers deleting first and clearing second, and the hook picks deleting.
        list.select_for_menu(1);
        dialog.open_record_menu({10, 10});  // 删除术语, answered Yes
        ASSERT_TRUE(qelt::testing::pump_until([&] { return !dialog.busy(); }));
        EXPECT_EQ(list.keys().size(), 2u);
        // Nothing is selected after the deletion, so clearing is the single command left and
        // becomes the first. Clearing asks twice: this call uses a Yes and a No, the next one two
        // times Yes. With the Yes for the deletion that makes the five answers.
        dialog.open_record_menu({10, 10});  // 清除术语, the second question answered No
        // The menu key must lead to the same menu as a call with a point.
        qelt::testing::send_key(list.body(), WXK_MENU);  // 清除术语, both answered Yes
        ASSERT_TRUE(qelt::testing::pump_until([&] { return !dialog.busy(); }));
        EXPECT_TRUE(list.keys().empty());
    }, {answer(wxID_YES), answer(wxID_YES), answer(wxID_NO), answer(wxID_YES), answer(wxID_YES)});
    EXPECT_EQ(menus, (std::vector<std::vector<int>>{{ID_DELETE_RECORDS, ID_CLEAR_RECORDS}, {ID_CLEAR_RECORDS},
                                                    {ID_CLEAR_RECORDS}}));
}

// Types the texts into the entry dialog and presses OK inside its loop; `after` runs once OK was
// handled and the request (if any) came back.
qelt::testing::CDialogScript::STEP type_entry(std::string source, std::string target, std::string note,
                                              std::function<void(wxDialog&)> after = {}) {
    // The texts are captured by value because the step runs long after type_entry has returned,
    // and again for the queued call, which runs after the step itself has returned.
    return [=](wxDialog& dialog) {
        dialog.CallAfter([&dialog, source, target, note, after] {
            // An empty source or target leaves the field as the dialog filled it, which is how an
            // existing entry is opened and kept. The note has no such rule: it is set each time,
            // so an empty one clears the field.
            if (!source.empty()) find_control<wxTextCtrl>(dialog, ID_ENTRY_SOURCE)->SetValue(wxString::FromUTF8(source));
            if (!target.empty()) find_control<wxTextCtrl>(dialog, ID_ENTRY_TARGET)->SetValue(wxString::FromUTF8(target));
            find_control<wxTextCtrl>(dialog, ID_ENTRY_NOTE)->SetValue(wxString::FromUTF8(note));
            qelt::testing::click_button(dialog, wxID_OK);
            auto& entry = dynamic_cast<CRecordEntryDlg&>(dialog);
            EXPECT_TRUE(qelt::testing::pump_until([&] { return !entry.busy(); }));
            if (after) after(dialog);
            // A refused entry leaves the dialog open, and it has to be closed here or its modal
            // loop would not end. An accepted one has already closed itself.
            if (dialog.IsModal()) dialog.EndModal(wxID_CANCEL);
        });
        return wxID_NONE;
    };
}

TEST_F(GroupRecordsWindowTest, ANewTermBecomesTheOnlySelectedRowAndADuplicateOrALongNoteIsRefused) {
    const auto peer = records_start_store(3);
    records_seed(*connect(*peer, "bob").client, records_seeded_terms(3));
    server::MEMBER_CLIENT& reviewer = connect(*peer, "alice");
    std::size_t rows_before = 0;
    run_window(reviewer, server::RECORD_KIND::term, [&](CGroupRecordsDlg& dialog) {
        // Of three terms alice's one unconfirmed term is listed, so this is 1 and the new term
        // lands at row 1.
        rows_before = dialog.list().keys().size();
        qelt::testing::click_button(dialog, ID_NEW_RECORD);  // a note of 4097 bytes, then 4096
        // Term 2 is hidden by the state filter, so the refusal cannot come from comparing with the
        // rows in the list.
        qelt::testing::click_button(dialog, ID_NEW_RECORD);  // term 2 is there, confirmed
        auto& list = dialog.list();
        // Two dialogs were opened and one row was added, as the refused duplicate leaves the list
        // alone.
        ASSERT_EQ(list.keys().size(), rows_before + 1);
        EXPECT_EQ(list.selected_rows(), std::vector<std::size_t>{rows_before});
        EXPECT_EQ(list.model().current_row(), static_cast<int>(rows_before));
        ASSERT_TRUE(texts_arrive(list, rows_before));
        EXPECT_EQ(cell(list, rows_before, 4), "新词");
        // Opened again, by Enter: an unchanged OK sends nothing, a new note is sent and shown.
        qelt::testing::send_key(list.body(), WXK_RETURN);
        qelt::testing::send_key(list.body(), WXK_RETURN);
        // Waits for the note itself, since the row's source is there already and would end
        // texts_arrive at once.
        ASSERT_TRUE(qelt::testing::pump_until([&] {
            list.Refresh();
            return cell(list, rows_before, 6) == "改";
        }));
    }, {type_entry("新词", "新译", std::string(4097, 'a'),
                   [](wxDialog& dialog) {
                       // Refused for its length, the dialog stays open with what was typed, so the
                       // note can be shortened by one byte to the longest one allowed.
                       EXPECT_TRUE(dialog.IsModal());
                       find_control<wxTextCtrl>(dialog, ID_ENTRY_NOTE)->SetValue(wxString(4096, 'a'));
                       qelt::testing::click_button(dialog, wxID_OK);
                       auto& entry = dynamic_cast<CRecordEntryDlg&>(dialog);
                       EXPECT_TRUE(qelt::testing::pump_until([&] { return !entry.busy(); }));
                       EXPECT_FALSE(dialog.IsModal());
                   }),
        answer(wxID_OK),
        type_entry("term 2", "译2", "",
                   [](wxDialog& dialog) {
                       EXPECT_TRUE(dialog.IsModal());
                       qelt::testing::save_screenshot(dialog, "group_new_term");
                   }),
        answer(wxID_OK),
        type_entry("", "", std::string(4096, 'a')),
        type_entry("", "", "改")});
    // Checked out here too, since it stays 0 if the lambda did not run.
    EXPECT_EQ(rows_before, 1u);
    EXPECT_EQ(script_.asked, (std::vector<std::string>{"项目组词典|", "新建术语|", "新建术语|备注信息太长。",
                                                       "新建术语|", "新建术语|已有相同的术语。", "修改术语|",
                                                       "修改术语|"}));
    EXPECT_EQ(server::received_requests(*peer, "update_term"), 1u);
}

// With a server slow to answer, the window goes on taking input while its list is read: a filter
// chosen meanwhile is read next; Escape closes it at once, dropping the answer, and the frame's
// latches wait for the request.
TEST_F(GroupRecordsWindowTest, ASlowServerNeverHoldsTheWindow) {
    server::MEMBER_CLIENT& member = connect_slow();
    records_seed(*member.client, records_seeded_terms(3));
    bool busy_when_chosen = false;
    bool busy_when_closed = false;
    bool open_after_escape = true;
    // run_window is not used because it would close the window itself, and this test is about
    // Escape closing it.
    script_.then([&](wxDialog& dialog) {
        dialog.CallAfter([&] {
            auto& window = dynamic_cast<CGroupRecordsDlg&>(dialog);
            EXPECT_EQ(window.list().keys().size(), 1u);
            // The reply is 300 ms away, so the window is still busy when the second choice
            // follows, and that choice falls into a running read.
            select_choice(dialog, ID_STATE_FILTER, 0);
            busy_when_chosen = window.busy();
            select_choice(dialog, ID_MEMBER_FILTER, 0);
            // One wait covers both reads. The window must stay busy from the first to the second,
            // or this would end with the first answer.
            EXPECT_TRUE(qelt::testing::pump_until([&] { return !window.busy(); }));
            // Three rows are the terms of both members. The first choice alone would give alice's
            // two.
            EXPECT_EQ(window.list().keys().size(), 3u);
            qelt::testing::click_button(dialog, ID_RELOAD_RECORDS);
            busy_when_closed = window.busy();
            qelt::testing::send_char_hook(dialog, WXK_ESCAPE);
            // Read directly after the key, without pumping events, so it tells whether the window
            // closed at once or waited for the reply.
            open_after_escape = dialog.IsModal();
        });
        return wxID_NONE;
    });
    CServerRequest request(*window_);
    ASSERT_TRUE(show_group_records(*window_, request, *member.client, server::RECORD_KIND::term));
    // The request of the first read can be idle before the script is through, so both are awaited.
    ASSERT_TRUE(qelt::testing::pump_until([&] { return script_.all_answered() && !request.busy(); }));
    qelt::testing::pump_events();
    EXPECT_TRUE(busy_when_chosen);
    EXPECT_TRUE(busy_when_closed);
    EXPECT_FALSE(open_after_escape);
    // The reload that Escape dropped is still under way. It is waited for, and its leftover events
    // are handled, before the request and the client go.
    request.latches()->wait_all();
    qelt::testing::pump_events();
}

// The records windows among the main window's children.
std::size_t records_windows(wxWindow& window) {
    // Looks at direct children and counts hidden windows too, which the two tests below depend on.
    return static_cast<std::size_t>(std::ranges::count_if(
        window.GetChildren(), [](wxWindow* child) { return dynamic_cast<CGroupRecordsDlg*>(child) != nullptr; }));
}

// A failed first read shows under the window's caption, and the window built while it waited goes.
TEST_F(GroupRecordsWindowTest, AFailedOpeningShowsUnderTheWindowsCaptionAndLeavesNoHiddenWindow) {
    const auto peer = server::start_group_peer({"--member", "alice:42:1", "--store", "--group", "9:组"}, false);
    server::MEMBER_CLIENT& member = connect(*peer, "alice");
    // Stopped after the client connected, so it is the first read that fails and not the login.
    peer->stop();
    script_.answer(wxID_OK);
    CServerRequest request(*window_);
    // True means that the read was started. Its failure comes later, as an event.
    ASSERT_TRUE(show_group_records(*window_, request, *member.client, server::RECORD_KIND::memory));
    ASSERT_TRUE(qelt::testing::pump_until([&] { return !request.busy(); }));
    // wxWidgets deletes a destroyed top-level window later, from the event loop, so the children
    // are counted after the events ran.
    qelt::testing::pump_events();
    // The message is the one dialog that was shown, so the records window did not appear. The
    // reason after the caption is left open.
    ASSERT_EQ(script_.asked.size(), 1u);
    EXPECT_TRUE(script_.asked[0].starts_with("项目组记忆库|")) << script_.asked[0];
    EXPECT_EQ(records_windows(*window_), 0u);
}

// While the first read waits the window is built, hidden; a main window closing meanwhile takes it
// along.
TEST_F(GroupRecordsWindowTest, TheMainWindowClosingWhileTheFirstReadWaitsTakesTheHiddenWindowAlong) {
    server::MEMBER_CLIENT& member = connect_slow();
    // On the heap so that the test can end it before the main window it refers to, while the read
    // is still waiting.
    auto request = std::make_unique<CServerRequest>(*window_);
    // Kept apart from the request, so that the running work can still be waited for after the
    // request is gone.
    const std::shared_ptr<CRequestLatches> latches = request->latches();
    ASSERT_TRUE(show_group_records(*window_, *request, *member.client, server::RECORD_KIND::term));
    qelt::testing::pump_events();
    ASSERT_TRUE(request->busy());
    ASSERT_EQ(records_windows(*window_), 1u);
    // A new child is added at the end of the list, so the last one is the hidden window. The weak
    // reference turns null when the window is deleted, where a plain pointer would dangle.
    const wxWeakRef<wxWindow> hidden = window_->GetChildren().GetLast()->GetData();
    EXPECT_FALSE(hidden->IsShown());
    request.reset();
    window_->Destroy();
    qelt::testing::pump_events();
    EXPECT_FALSE(hidden);
    EXPECT_TRUE(script_.asked.empty());
    // The late reply still has to be dealt with after the window's end, and its events must find
    // nothing to open.
    latches->wait_all();
    qelt::testing::pump_events();
    // The old frame is deleted and window_ would point at freed memory, so the fixture gets a new
    // frame to end with.
    window_ = new wxFrame(nullptr, wxID_ANY, "OrvaneCAT");
}

}  // namespace
}  // namespace qelt::serverview
