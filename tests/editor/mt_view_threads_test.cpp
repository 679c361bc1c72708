// The view state under the real engine manager: ten engines answer on their own workers while the
// window thread asks again, switches the display mode and reads the answers (for ThreadSanitizer).

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/settings_store.h"
#include "base/tick_source.h"
#include "editor/mt_view_state.h"
#include "mt/mt_engine_manager.h"
#include "testing/engine_choice_script.h"
#include "testing/test_home.h"

namespace qelt {
namespace {

constexpr int kThreadedEngines = 10;

// Each engine answers "<key>:" and the text.
mt::MT_ENGINE_SOURCES echoing_engines() {
    mt::MT_ENGINE_SOURCES sources;
    sources.fetch_engine_script = [](std::string_view key, std::string& script) {
        script = "function translate(t) return '" + std::string(key) + ":' .. t end";
        return std::string();
    };
    return sources;
}

// The view's state wired to a manager as the view wires it; the answers of each request number
// are counted so that the window thread can wait for the last one's.
class MTViewThreads : public ::testing::Test {
protected:
    void SetUp() override {
        set_tick_source(&clock_);
        manager_ = std::make_unique<mt::CMTEngineManager>(settings_, nullptr, echoing_engines());
        manager_->load_engine_list(testing::numbered_engine_choice(kThreadedEngines));
        state_ = std::make_unique<CMTViewState>(MT_REQUEST_SENDER{
            [this] { return manager_->next_request_id(); },
            [this](const std::string& key, std::uint32_t id, const std::string& text) {
                manager_->post_request(key, callback_id_, id, text, "en", "zh", true);
            }});
        CMTViewState::ENGINE_LIST engines;
        manager_->get_engines(engines, "en", "zh");
        state_->set_engines(std::move(engines));
        state_->set_enabled(true);
        callback_id_ = manager_->register_callback(
            [this](const std::string& key, std::uint32_t id, const mt::MT_ERROR& error, const std::string& result) {
                state_->take_result(key, id, error, result);
                std::lock_guard lock(answers_lock_);
                answered_[id] += 1;
                answer_arrived_.notify_all();
            });
    }
    void TearDown() override {
        manager_->unregister_callback(callback_id_);
        manager_.reset();
        set_tick_source(nullptr);
    }

    // Asks about the sentence and waits, reading the panes meanwhile, until `answers` answers of
    // that request are in. Until then a row may also hold an answer to `earlier` that came before
    // this request was sent.
    void ask_and_wait(const std::string& sentence, int answers, const std::string& earlier = {}) {
        // Each engine takes one call a second; the translator moved on after that second.
        clock_.advance(1000);
        state_->set_sentence(sentence);
        state_->translate(false, true);
        const std::uint32_t id = state_->request_id();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        std::unique_lock lock(answers_lock_);
        while (answered_[id] < answers && std::chrono::steady_clock::now() < deadline) {
            answer_arrived_.wait_for(lock, std::chrono::milliseconds(20));
            lock.unlock();
            read_panes(sentence, earlier);
            // An engine that took the earlier request late paces this one a second behind it.
            clock_.advance(1000);
            lock.lock();
        }
        ASSERT_EQ(answered_[id], answers) << sentence;
    }
    // What the panes read while the workers write.
    void read_panes(const std::string& sentence, const std::string& earlier) const {
        // The grid's rows are cleared only when the grid asks; in the single pane they keep the
        // grid's last answers.
        if (state_->multiple_mode()) {
            for (const MT_RESULT_ITEM& row : state_->rows()) {
                EXPECT_TRUE(row.result.empty() || row.result.ends_with(sentence) ||
                            (!earlier.empty() && row.result.ends_with(earlier)))
                    << row.result;
            }
        }
        state_->single_result();
        state_->row_answer(0);
    }

    testing::TestHome home_;
    CSettingsStore settings_;
    CManualTickSource clock_{1u << 20};
    std::unique_ptr<mt::CMTEngineManager> manager_;
    std::unique_ptr<CMTViewState> state_;
    std::uint32_t callback_id_ = 0;
    std::mutex answers_lock_;
    std::condition_variable answer_arrived_;
    std::map<std::uint32_t, int> answered_;
};

TEST_F(MTViewThreads, TenEnginesAnswerWhileTheWindowAsksAgainAndSwitchesPanes) {
    ASSERT_EQ(state_->engines().size(), static_cast<std::size_t>(kThreadedEngines));
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        const bool multiple = round % 2 == 0;
        state_->set_multiple_mode(multiple);
        const std::string sentence = "Sentence " + std::to_string(round) + ".";
        ask_and_wait(sentence, multiple ? kThreadedEngines : 1);
        if (multiple) {
            const std::vector<MT_RESULT_ITEM> rows = state_->rows();
            ASSERT_EQ(rows.size(), static_cast<std::size_t>(kThreadedEngines));
            for (const MT_RESULT_ITEM& row : rows) EXPECT_EQ(row.result, row.engine_key + ":" + sentence);
        } else {
            EXPECT_EQ(state_->single_result().result, "e0:" + sentence);
        }
    }
    // A request whose answers arrive after the next one was sent leaves only the next one's.
    state_->set_multiple_mode(true);
    clock_.advance(1000);
    state_->set_sentence("Dropped.");
    state_->translate(false, true);
    ask_and_wait("Kept.", kThreadedEngines, "Dropped.");
    for (const MT_RESULT_ITEM& row : state_->rows()) EXPECT_EQ(row.result, row.engine_key + ":Kept.");
}

}  // namespace
}  // namespace qelt
