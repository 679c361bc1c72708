/*
 * Drives a translation engine with small model packages built at test time and compares its output
 * with translations recorded from a reference runtime. The engine tests set "path" on an engine,
 * which loads the model, and then translate single texts or lists, by language code or by number.
 * Errors travel as an optional string: no value means success, and an empty string is still an
 * error. One test shares an engine between two threads while a third swaps its model. The last
 * fixture puts the engine behind the manager, where requests are answered through a callback, and
 * records which thread sets the engine's parameters.
 */
#include "mt/local/ct2_translation_engine.h"

#include "mt/local/fixture_packages.h"
#include "mt/local/package_bytes.h"

#include "base/settings_store.h"
#include "mt/mt_engine_manager.h"
#include "testing/stored_zip.h"
#include "testing/temp_dir.h"
#include "testing/test_home.h"

#include <gtest/gtest.h>
#include <sentencepiece_processor.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace qelt::mt::local {
namespace {

using namespace std::chrono_literals;
using qelt::testing::FIXTURE_PACKAGE;
using qelt::testing::pack_fixture_model;
using qelt::testing::TempDir;

// reference_text() looks up the recorded output for this text under one fixed case name, so the
// text and that case must change together.
constexpr const char* sentence = "the cat sat on the mat.";
// These texts become std::string so that they compare directly with MT_ERROR.
const std::string not_model(not_model_file_text);
const std::string unsupported_file(unsupported_model_file_text);
const std::string too_large(model_too_large_text);
const std::string unsupported_direction(unsupported_direction_text);

// What the reference runtime gave for the sentence with the engine's defaults, as text.
std::string reference_text(std::string_view model) {
    // The function-local static loads the tokenizer once, on the first call, and later calls share
    // it.
    static const auto tokenizer = [] {
        auto processor = std::make_unique<sentencepiece::SentencePieceProcessor>();
        processor->Load((qelt::testing::test_data_dir() / "ct2/spm/tiny.model").string());
        return processor;
    }();
    // The reference stores token pieces, so they are joined to text by the same tiny SentencePiece
    // model that the packages carry.
    return tokenizer->DecodePieces(
        qelt::testing::expected_translation(model, "c07_sentence/beam2_engine_defaults").best_tokens);
}

// Each test gets its own fixture object and so its own folder, which lasts as long as the packages
// in it are needed.
class CT2TranslationEngineTest : public ::testing::Test {
protected:
    std::string pack(const FIXTURE_PACKAGE& fixture) { return pack_fixture_model(folder_.path(), fixture).string(); }

    TempDir folder_;
};

// Each row feeds its paths to a fresh engine, then asks for a single translation and a list. Both
// must report the outcome of the last load only: a bad file after a good model leaves no model in
// use, and a good model after a bad file clears the error.
TEST_F(CT2TranslationEngineTest, WithoutAModelTheLastLoadTellsWhy) {
    // The content begins with the zip signature instead of the magic of a package.
    qelt::testing::write_file_bytes(folder_ / "not a package", "PK\x03\x04");
    const std::string no_package = (folder_ / "not a package").string();
    const std::string newer = pack({"nmt-float32", 1, 0x0101});
    const std::string unknown_kind = pack({"nmt-float32", 9});
    const std::string good = pack({"nmt-float32", 1});
    qelt::testing::PACKAGE_BYTES bomb;
    // A long run of one byte deflates to very little, so the file stays small on disk although the
    // member inflates to 1 GiB. The refusal has its own text, different from that of an
    // unsupported file.
    bomb.add_member("sentencepiece.bpe.model", qelt::testing::deflated_repeat('\0', std::uint64_t{1} << 30));
    qelt::testing::write_file_bytes(folder_ / "bomb.ctmd", bomb.build());
    const std::string bomb_path = (folder_ / "bomb.ctmd").string();
    struct Case {
        const char* what;
        std::vector<std::string> paths;  // set in order
        // std::nullopt is success, while std::string() is an error without a text, as given when
        // no path was ever set.
        MT_ERROR error;
    };
    const Case cases[] = {
        {"no path ever set", {}, std::string()},
        {"a file that is not a package", {no_package}, not_model},
        {"a missing file", {(folder_ / "missing").string()}, not_model},
        {"a newer package version", {newer}, unsupported_file},
        {"an unknown engine kind", {unknown_kind}, unsupported_file},
        {"a tokenizer that inflates to 1 GiB", {bomb_path}, too_large},
        {"a good model, then a bad file", {good, no_package}, not_model},
        {"a bad file, then a good model", {no_package, good}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CCT2TranslationEngine engine;
        // True means that the new path was taken up, not that its file loaded: bad files return
        // true as well, and the failure shows only when translating.
        for (const std::string& path : c.paths) EXPECT_TRUE(engine.set_parameter("path", path));
        std::string result = "old";
        EXPECT_EQ(engine.translate(result, sentence, "en", "zh"), c.error);
        // The old entry must be gone in either case: a failure leaves the list empty, a success
        // leaves exactly the one translation.
        std::vector<std::string> results{"old"};
        EXPECT_EQ(engine.batch_translate(results, {sentence}, "en", "zh"), c.error);
        EXPECT_EQ(results.size(), c.error ? 0u : 1u);
    }
}

// Follows the return value of set_parameter through a refused name, a load, a repeat and a failed
// load.
TEST_F(CT2TranslationEngineTest, ThePathLoadsOnlyWhenItChanges) {
    qelt::testing::write_file_bytes(folder_ / "bad", "nothing");
    const std::string bad = (folder_ / "bad").string();
    const std::string model = pack({"nmt-float32", 1});
    CCT2TranslationEngine engine;
    // Names are matched by exact case, and an unknown name is refused. Neither call loads the
    // model, so the translation below still gives the empty error of an engine without a path.
    EXPECT_FALSE(engine.set_parameter("Path", model));
    EXPECT_FALSE(engine.set_parameter("model", model));
    std::string result;
    EXPECT_EQ(engine.translate(result, sentence, "en", "zh"), std::string());

    EXPECT_TRUE(engine.set_parameter("path", model));
    // The model of this path is already loaded, so the repeat changes nothing and returns false.
    EXPECT_FALSE(engine.set_parameter("path", model));
    // A failed load forgets the path, so setting it again tries again.
    EXPECT_TRUE(engine.set_parameter("path", bad));
    EXPECT_TRUE(engine.set_parameter("path", bad));
    EXPECT_EQ(engine.translate(result, sentence, "en", "zh"), not_model);
    // The file is mended in the meantime: the retry loads it.
    std::filesystem::copy_file(model, bad, std::filesystem::copy_options::overwrite_existing);
    EXPECT_TRUE(engine.set_parameter("path", bad));
    EXPECT_EQ(engine.translate(result, sentence, "en", "zh"), std::nullopt);
    EXPECT_EQ(result, reference_text("nmt-float32"));

    // The path cannot be read back, even with its model loaded.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(engine.get_parameter("path")));
    // The engine does not announce batch mode, although batch_translate works when called
    // directly.
    EXPECT_FALSE(engine.is_batch_mode());
    EXPECT_EQ(engine.max_batch_item, 2);
    EXPECT_EQ(engine.max_batch_item_length, 10000);
    EXPECT_EQ(engine.max_batch_length, 0);
    EXPECT_EQ(engine.max_request_length, 20000);
    EXPECT_TRUE(engine.single_mode_only);
}

// A direction is accepted when its source is in the model's source list and its target in the
// target list. Both are checked before the model is asked.
TEST_F(CT2TranslationEngineTest, OnlyDirectionsTheModelDeclaresAreTranslated) {
    // T5 runs the model even on an empty text, so an empty result shows the model was not asked.
    CCT2TranslationEngine engine;
    // The source list ends without a colon, so "fr" is dropped, and "xx" is no known code: the
    // sources are en and zh. The targets are zh, en and ja, which makes "ja" valid as a target but
    // not as a source.
    ASSERT_TRUE(engine.set_parameter("path", pack({"t5-float32", 6, 0x0100, "en:zh:xx:fr", ":zh:en:ja:"})));
    struct Case {
        const char* text;
        const char* source;
        const char* target;
        MT_ERROR error;
        const char* result;  // null: not compared
    };
    const Case cases[] = {
        {"", "en", "zh", std::nullopt, ""},
        {"", "zh", "en", std::nullopt, ""},
        {"", "ja", "zh", unsupported_direction, nullptr},
        {"the cat", "xx", "zh", unsupported_direction, nullptr},  // declared, but no code of the program
        {"the cat", "fr", "zh", unsupported_direction, nullptr},  // not followed by a colon
        {"the cat", "en", "de", unsupported_direction, nullptr},
        {"the cat", "EN", "zh", unsupported_direction, nullptr},
        // Declared, but the model has no prompt for it: an empty translation.
        {"the cat", "en", "ja", std::nullopt, ""},
        {"the cat", nullptr, "zh", unsupported_direction, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " " + (c.source ? c.source : "null") + " to " + c.target);
        std::string result = "old";
        EXPECT_EQ(engine.translate(result, c.text, c.source, c.target), c.error);
        if (c.result) {
            EXPECT_EQ(result, c.result);
        }
    }
}

// The model declares en as its only source and zh as its only target. The one accepted pair, 2 to
// 1, therefore shows that 2 maps to en and 1 to zh, and the reversed pair 1 to 2 is refused.
TEST_F(CT2TranslationEngineTest, LanguageNumbersMapToCodes) {
    CCT2TranslationEngine engine;
    ASSERT_TRUE(engine.set_parameter("path", pack({"nmt-float32", 1, 0x0100, ":en:", ":zh:"})));
    struct Case {
        LANGUAGE_ID source;
        LANGUAGE_ID target;
        MT_ERROR error;
    };
    const Case cases[] = {
        {2, 1, std::nullopt}, {1, 2, unsupported_direction}, {0, 1, unsupported_direction},
        {2, 9, unsupported_direction}, {3, 1, unsupported_direction},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.source) + " to " + std::to_string(c.target));
        std::string result;
        EXPECT_EQ(engine.translate(result, sentence, c.source, c.target), c.error);
        if (!c.error) {
            EXPECT_EQ(result, reference_text("nmt-float32"));
        }
        std::vector<std::string> results;
        // An empty text keeps its place in the list as an empty translation, so results line up
        // with the inputs by index.
        EXPECT_EQ(engine.batch_translate(results, {sentence, ""}, c.source, c.target), c.error);
        if (!c.error) {
            EXPECT_EQ(results, (std::vector<std::string>{reference_text("nmt-float32"), ""}));
        }
    }
}

// The middle text fails, so the list must return the error, keep the translation made before it
// and hold nothing for the third text.
TEST_F(CT2TranslationEngineTest, AListStopsAtItsFirstFailure) {
    // 70 tokens are more than the model's stored position table holds.
    std::string too_long;
    // Fourteen rounds of five words make the 70 tokens.
    for (int i = 0; i < 14; ++i) too_long += "the quick brown fox jumps ";
    CCT2TranslationEngine engine;
    ASSERT_TRUE(engine.set_parameter("path", pack({"opus-float32", 2})));
    // Translated alone first, this is what the list must still contain after its failure. It also
    // shows that the model itself works.
    std::string first;
    ASSERT_EQ(engine.translate(first, sentence, "en", "zh"), std::nullopt);
    std::vector<std::string> results{"old"};
    EXPECT_EQ(engine.batch_translate(results, {sentence, too_long, "the cat"}, "en", "zh"),
              std::string(translate_error_text));
    EXPECT_EQ(results, std::vector<std::string>{first});
    // An empty list is a success and still clears what the previous call left in the results.
    EXPECT_EQ(engine.batch_translate(results, {}, "en", "zh"), std::nullopt);
    EXPECT_TRUE(results.empty());
}

// A token counts only once a colon closes it: "en:zh" gives en alone, "en:zh:" gives both. Empty
// tokens and repeats vanish, and codes are compared by exact case, so "EN" and "zh-CN" are
// dropped.
TEST(CT2LanguageListTest, TokensEndAtColonsAndOnlyTheProgramsCodesCount) {
    struct Case {
        const char* list;
        std::set<std::string, std::less<>> codes;
    };
    const Case cases[] = {
        {"en:zh", {"en"}},
        {"en:zh:", {"en", "zh"}},
        {":en:zh:", {"en", "zh"}},
        {"::en:::", {"en"}},
        {"en:en:cht:yue:", {"en", "cht", "yue"}},
        {"EN:zh-CN:xx:de:", {"de"}},
        {"", {}},
        {"nb:no:", {"nb"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        // The set starts with a code that no row lists, which shows that parsing replaces the old
        // content instead of adding to it.
        std::set<std::string, std::less<>> codes{"ru"};
        CCT2TranslationEngine::parse_language_list(codes, c.list);
        EXPECT_EQ(codes, c.codes);
    }
}

// The local slot's worker and pre-translation's proxy translate at once while the model changes:
// every translation comes from one whole model, never from none or a freed one.
TEST_F(CT2TranslationEngineTest, SharedUseWhileThePathChanges) {
    const std::string first = pack({"nmt-float32", 1});
    const std::string second = pack({"nmt-int8", 1});
    const std::set<std::string> answers{reference_text("nmt-float32"), reference_text("nmt-int8")};
    // The two models must answer differently, or the final check could not tell whether both were
    // in use.
    ASSERT_EQ(answers.size(), 2u);
    CCT2TranslationEngine engine;
    ASSERT_TRUE(engine.set_parameter("path", first));
    // Declared after the engine it is built on, the proxy is destroyed first.
    CTranslationProxyEngine proxy(engine);

    std::atomic<bool> done = false;
    std::atomic<int> translated = 0;
    std::mutex seen_lock;
    std::set<std::string> seen;
    std::vector<std::string> failures;
    // Runs on both threads: one translates single texts on the engine, the other lists of two
    // through the proxy. Outcomes are only collected here and are checked after the threads have
    // joined.
    const auto translate_until_done = [&](CTranslationEngine& through, bool lists) {
        while (!done) {
            std::vector<std::string> results;
            MT_ERROR error;
            if (lists) {
                error = through.batch_translate(results, {sentence, sentence}, "en", "zh");
            } else {
                // The single call writes into an existing string, so the list needs its one slot
                // first.
                results.emplace_back();
                error = through.translate(results[0], sentence, "en", "zh");
            }
            ++translated;
            // Taken only after the translation, so this lock does not keep the two threads from
            // calling the engine at the same time.
            const std::lock_guard guard(seen_lock);
            if (error) failures.push_back(*error);
            for (const std::string& result : results) {
                if (answers.contains(result))
                    seen.insert(result);
                else
                    failures.push_back("unexpected " + result);
            }
        }
    };
    std::thread worker([&] { translate_until_done(engine, false); });
    std::thread pretranslation([&] { translate_until_done(proxy, true); });
    for (int i = 0; i < 20; ++i) {
        // Both callers get a turn between two loads, whatever order the lock is handed in.
        const int mark = translated;
        // The deadline keeps a stalled translation from hanging the loop: after ten seconds the
        // next load goes ahead anyway.
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (translated < mark + 2 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
        // Round 0 loads the second model, round 1 the first, and so on. Each path thus differs
        // from the one in use, which is why every call must return true.
        EXPECT_TRUE(engine.set_parameter("path", i % 2 ? first : second));
    }
    // Must be set before the joins, as the threads loop until they see it.
    done = true;
    worker.join();
    pretranslation.join();
    // front() is evaluated only when the check fails, so it never runs on an empty list.
    EXPECT_TRUE(failures.empty()) << failures.front();
    EXPECT_EQ(seen, answers);
}

// An engine that notes the threads "path" arrives on.
class CRecordingLocalEngine final : public CCT2TranslationEngine {
public:
    // The engine keeps references to the list and its lock, so both must outlive it.
    explicit CRecordingLocalEngine(std::vector<std::thread::id>& threads, std::mutex& lock) : threads_(threads), lock_(lock) {}
    // Notes the calling thread for whatever name arrives, then hands the call on. The lock is
    // released before the base class runs, so a slow load does not block a reader of the list.
    bool set_parameter(std::string_view name, std::string_view value) override {
        {
            const std::lock_guard guard(lock_);
            threads_.push_back(std::this_thread::get_id());
        }
        return CCT2TranslationEngine::set_parameter(name, value);
    }

private:
    std::vector<std::thread::id>& threads_;
    std::mutex& lock_;
};

// Runs the recording engine in the local slot of a real manager and turns its asynchronous answers
// back into plain return values.
class CT2EngineSlotTest : public CT2TranslationEngineTest {
protected:
    void SetUp() override {
        MT_ENGINE_SOURCES sources;
        // The manager creates the engine through this factory, which ties the engine to this
        // fixture's thread list and lock.
        sources.make_local_engine = [this] { return std::make_unique<CRecordingLocalEngine>(threads_, threads_lock_); };
        manager_ = std::make_unique<CMTEngineManager>(settings_, nullptr, std::move(sources));
        // The engine list is a Lua script that returns JSON. The package path is pasted in without
        // escaping, so it must not contain quotes or backslashes.
        manager_->load_engine_list(
            "function get_engine_list(v) return '[{\"local\": {\"name\": \"Local\", \"param\": [{\"path\": \"" +
            pack({"nmt-float32", 1}) + "\"}, {\"QPS\": 100}]}}]' end\nfunction get_engine() return '$local$' end");
        // An error is stored with a prefix in the same list as the translations, so a failed
        // request shows up as a wrong text in the comparison.
        callback_ = manager_->register_callback([this](const std::string&, std::uint32_t, const MT_ERROR& error,
                                                       const std::string& text) {
            const std::lock_guard guard(results_lock_);
            results_.push_back(error ? "error: " + *error : text);
            arrived_.notify_all();
        });
    }
    // The manager goes first, because members declared after it, such as the locks and lists its
    // engine and callback use, would otherwise be destroyed before it.
    void TearDown() override { manager_.reset(); }

    // Posts one request and waits for the list to grow past its size before the post. It relies on
    // one request being open at a time, since it returns the last entry.
    std::string translate(std::string text) {
        const std::size_t before = result_count();
        EXPECT_TRUE(manager_->post_request(local_engine_key, callback_, manager_->next_request_id(), std::move(text),
                                           "en", "zh", true));
        std::unique_lock lock(results_lock_);
        // The condition is tested under the lock before waiting, so an answer that came in before
        // this point is not missed.
        if (!arrived_.wait_for(lock, 30s, [&] { return results_.size() > before; })) return "no result";
        return results_.back();
    }
    // Takes the lock itself, so it must not be called with results_lock_ held.
    std::size_t result_count() {
        const std::lock_guard guard(results_lock_);
        return results_.size();
    }
    // Returns a copy, which can be read after the lock is released.
    std::vector<std::thread::id> threads() {
        const std::lock_guard guard(threads_lock_);
        return threads_;
    }

    // Declared before the settings store, so it exists when the store is constructed and outlives
    // it.
    qelt::testing::TestHome home_;
    CSettingsStore settings_;
    std::unique_ptr<CMTEngineManager> manager_;
    std::uint32_t callback_ = 0;
    std::mutex threads_lock_;
    std::vector<std::thread::id> threads_;
    std::mutex results_lock_;
    std::condition_variable arrived_;
    std::vector<std::string> results_;
};

TEST_F(CT2EngineSlotTest, APathFromTheSettingsLoadsOnTheWorkerAndEmptiesTheCaches) {
    // The same sentence is asked twice before the model changes. If a cached answer outlived the
    // change, the later request would get the float32 text instead of the int8 one.
    EXPECT_EQ(translate(sentence), reference_text("nmt-float32"));
    EXPECT_EQ(translate(sentence), reference_text("nmt-float32"));

    std::vector<MT_ENGINE_SETTINGS> settings = manager_->get_engine_settings();
    ASSERT_EQ(settings.size(), 1u);
    // Only the path is changed, and the other parameters go back as they were read.
    for (MT_ENGINE_PARAM& param : settings[0].params)
        if (param.name == "path") param.value = pack({"nmt-int8", 1});
    // Stands for the settings page on the window thread: the model does not load here.
    manager_->apply_settings(settings);
    EXPECT_EQ(translate(sentence), reference_text("nmt-int8"));

    const auto loads = threads();
    // One call for the first model and one for the changed path: the repeated sentence must not
    // set the path again.
    ASSERT_EQ(loads.size(), 2u);
    for (const std::thread::id thread : loads) EXPECT_NE(thread, std::this_thread::get_id());
}

}  // namespace
}  // namespace qelt::mt::local
