// The lookups of a project bound to a group, against the stand-in group server in store mode: the
// group's matches join the local ones, the group's terms join the parse, and answers to an older
// unit are dropped.
#include "editor/project_lookup_sources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/bound_lookup_project.h"
#include "editor/sentence_lookup.h"
#include "project/data_file.h"
#include "project/project_file.h"

namespace qelt {
namespace {

const std::string& bridge = testing::group_sentence;
const std::string bank = "the bank opens at nine every morning";

// The window's side: messages taken from the queue the lookups and the group client post to.
struct CGroupLookupWindow {
    explicit CGroupLookupWindow(CProjectLookupSources& sources) {
        LOOKUP_RECEIVERS receivers;
        receivers.set_match_rows = [this](const auto& shown) { rows = shown; };
        receivers.terms_ready = [this] { ++terms_ready; };
        lookup = std::make_unique<CSentenceLookup>(sources, *queue, receivers);
    }
    // Handles messages until the condition holds (true) or 30 s have passed (false).
    bool handle_until(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done()) {
            if (auto posted = queue->take(std::chrono::milliseconds(20)))
                handle(*posted);
            if (std::chrono::steady_clock::now() > deadline)
                return false;
        }
        return true;
    }
    void handle(const platform::POSTED_MESSAGE& posted) {
        if (posted.message == WM_GROUP_TM_MATCHES_READY)
            group_matches_ready.push_back(std::any_cast<std::uint32_t>(posted.payload));
        lookup->handle_message(posted.message, posted.payload);
    }
    bool shows(const std::string& target) const {
        return std::any_of(rows.begin(), rows.end(), [&](const auto* row) { return row->target == target; });
    }

    std::shared_ptr<platform::CMessageQueue> queue = std::make_shared<platform::CMessageQueue>();
    std::vector<const CReferenceSentenceRecord*> rows;
    std::vector<std::uint32_t> group_matches_ready;
    int terms_ready = 0;
    std::unique_ptr<CSentenceLookup> lookup;
};

// The translations of the last parse's matches.
std::vector<std::string> parsed_translations(const CProjectLookupSources& sources) {
    std::vector<std::string> found;
    for (const auto& [span, matches] : sources.term_matcher()->matches) {
        for (const TERM_MATCH& match : matches)
            found.emplace_back(match.entry->translation_text());
    }
    return found;
}

bool contains(const std::vector<std::string>& texts, std::string_view text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

class GroupLookupTest : public ::testing::Test {
protected:
    testing::CBoundLookupProject bound{{bridge, bank}};
    CProjectFile& project = bound.project();
    CDataFile& file = bound.file();
};

TEST_F(GroupLookupTest, TheGroupsMatchesAndTermsJoinTheLocalOnes) {
    CProjectLookupSources sources(project);
    sources.set_data_file(&file);
    CGroupLookupWindow window(sources);
    project.set_group_notify_window(window.queue);
    window.lookup->set_current_unit(&file, file.records[0].id);

    const std::uint32_t id = window.lookup->start_lookup(bridge, 0, LOOKUP_TERMS | LOOKUP_MEMORY);
    ASSERT_TRUE(window.handle_until([&] {
        return window.shows("旧桥横跨河流") && window.shows("古桥横跨河流") && window.shows("旧桥横跨湖泊") &&
               window.terms_ready > 0 && contains(parsed_translations(sources), "河流");
    }));
    EXPECT_EQ(window.group_matches_ready, std::vector<std::uint32_t>{id});

    // Best first: both exact translations (the project's and the group's), then the group's fuzzy one.
    ASSERT_EQ(window.rows.size(), 3u);
    EXPECT_EQ(window.rows[0]->similarity, 1.0);
    EXPECT_EQ(window.rows[1]->similarity, 1.0);
    EXPECT_LT(window.rows[2]->similarity, 1.0);
    EXPECT_EQ(window.rows[2]->target, "旧桥横跨湖泊");
    const auto group_exact = std::find_if(window.rows.begin(), window.rows.end(),
                                          [](const auto* row) { return row->target == "古桥横跨河流"; });
    EXPECT_EQ((*group_exact)->value, GROUP_RECORD_VALUE);
    EXPECT_EQ((*group_exact)->note, "未审核\n创建者: alice");
    // The group's term is listed with its note, as the term panel shows it.
    for (const auto& [span, matches] : sources.term_matcher()->matches) {
        for (const TERM_MATCH& match : matches) {
            if (match.entry->translation_text() == "河流") {
                EXPECT_EQ(match.entry->note_text(), "创建者: alice\n未审核");
            }
        }
    }
    window.lookup->stop_lookup();
}

TEST_F(GroupLookupTest, GroupAnswersToAnEarlierUnitAreDropped) {
    CProjectLookupSources sources(project);
    sources.set_data_file(&file);
    CGroupLookupWindow window(sources);
    project.set_group_notify_window(window.queue);

    // The first unit's group answers are cached: two matches (no memory search here).
    const std::uint32_t bridge_id = window.lookup->start_lookup(bridge, 0, LOOKUP_TERMS);
    ASSERT_TRUE(window.handle_until([&] { return window.rows.size() == 2; }));
    EXPECT_EQ(window.group_matches_ready, std::vector<std::uint32_t>{bridge_id});

    // The group's matches of another sentence wait in the queue while the translator moves back.
    const std::uint32_t lake_id = window.lookup->start_lookup("the old bridge crosses the lake", 1, LOOKUP_TERMS);
    std::vector<platform::POSTED_MESSAGE> stale;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (stale.empty() && std::chrono::steady_clock::now() < deadline) {
        if (auto posted = window.queue->take(std::chrono::milliseconds(20))) {
            if (posted->message == WM_GROUP_TM_MATCHES_READY)
                stale.push_back(std::move(*posted));
            else
                window.handle(*posted);
        }
    }
    ASSERT_EQ(stale.size(), 1u);
    EXPECT_EQ(std::any_cast<std::uint32_t>(stale[0].payload), lake_id);
    EXPECT_TRUE(window.rows.empty());

    // Handled for the first unit's new request, it would bring that unit's cached matches back.
    window.lookup->start_lookup(bridge, 0, LOOKUP_TERMS);
    for (const auto& posted : stale)
        window.handle(posted);
    EXPECT_TRUE(window.rows.empty());
    window.lookup->stop_lookup();
}

TEST_F(GroupLookupTest, AnUnboundProjectLooksUpOnlyLocally) {
    // Bound to no group: its client never attaches.
    testing::CLookupProject fixture(200, {}, {bridge});
    CProjectLookupSources sources(*fixture.project);
    sources.set_data_file(fixture.file);
    CGroupLookupWindow window(sources);
    fixture.project->set_group_notify_window(window.queue);
    window.lookup->start_lookup(bridge, 0, LOOKUP_TERMS | LOOKUP_MEMORY);
    ASSERT_TRUE(window.handle_until([&] {
        return window.shows("旧桥横跨河流") && window.terms_ready > 0 && sources.memory_search_finished();
    }));
    EXPECT_TRUE(window.group_matches_ready.empty());
    EXPECT_FALSE(contains(parsed_translations(sources), "河流"));
    window.lookup->stop_lookup();
}

}  // namespace
}  // namespace qelt
