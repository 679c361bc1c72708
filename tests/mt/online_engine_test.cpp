/*
 * Runs COnlineTranslationEngine directly on fixture scripts, with no manager or worker between.
 * create() loads a script and turns its options into the engine's fields; the translate and
 * parameter calls then go into the script and convert what it returns. A message from the script
 * reaches the caller as it is, while a raised error or an answer of the wrong type becomes
 * internal_error_text. The last test pins what the base class answers for an engine that overrides
 * nothing optional.
 */
#include "mt/script/online_engine.h"
#include "mt/script_fixture.h"

#include <gtest/gtest.h>

namespace qelt::mt {
namespace {

using testing::fixture_script;
using testing::small_limits;

// The table below fills this by position, so the field order matters. {false, 1, 0, 0, 5000,
// false} are the defaults.
struct ENGINE_OPTIONS {
    bool batch_mode;
    std::int32_t max_batch_item;
    std::int32_t max_batch_item_length;
    std::int32_t max_batch_length;
    std::int32_t max_request_length;
    bool single_mode_only;
};

TEST(OnlineEngineTest, OptionsComeFromTheScript) {
    struct Case {
        const char* options;
        ENGINE_OPTIONS expected;
    };
    // Batch mode needs a nonzero numeric mode, a whole max_batch_item above 1 and at least one
    // positive length limit. Numbers in strings are not converted, so '10' fails, while 4.0 counts
    // as 4. When the mode or the item count fails, the lengths are not taken either:
    // max_batch_length = 9 still reads as 0. When only the limits are missing, as in the second
    // case, the item count of 10 stays though batch mode is off. A negative length becomes 0.
    const Case cases[] = {
        {"{}", {false, 1, 0, 0, 5000, false}},
        {"{batch_translate_mode = 1, max_batch_item = 10, max_batch_item_length = 0, max_batch_length = 0}",
         {false, 10, 0, 0, 5000, false}},
        {"{batch_translate_mode = 1, max_batch_item = 10, max_batch_item_length = 500}", {true, 10, 500, 0, 5000, false}},
        {"{batch_translate_mode = 1, max_batch_item = 10, max_batch_length = 4000}", {true, 10, 0, 4000, 5000, false}},
        {"{batch_translate_mode = 1, max_batch_item = 10, max_batch_item_length = -5, max_batch_length = 9}",
         {true, 10, 0, 9, 5000, false}},
        {"{batch_translate_mode = 1, max_batch_item = '10', max_batch_length = 9}", {false, 1, 0, 0, 5000, false}},
        {"{batch_translate_mode = 1, max_batch_item = 1, max_batch_length = 9}", {false, 1, 0, 0, 5000, false}},
        {"{batch_translate_mode = 0, max_batch_item = 10, max_batch_length = 9}", {false, 1, 0, 0, 5000, false}},
        {"{batch_translate_mode = '1', max_batch_item = 10, max_batch_length = 9}", {false, 1, 0, 0, 5000, false}},
        {"{batch_translate_mode = 2, max_batch_item = 4.0, max_batch_length = 9}", {true, 4, 0, 9, 5000, false}},
        {"{single_mode_only = 1}", {false, 1, 0, 0, 5000, true}},
        {"{single_mode_only = 2}", {false, 1, 0, 0, 5000, false}},
        {"{max_request_length = -1}", {false, 1, 0, 0, 0, false}},
        {"{max_request_length = 1200}", {false, 1, 0, 0, 1200, false}},
        {"{max_request_length = 1.5}", {false, 1, 0, 0, 5000, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        // The options have to come first, so the global is set by the time the fixture's code
        // runs.
        const std::string text = std::string("OPTIONS = ") + c.options + "\n" + fixture_script("engine_options.lua");
        auto engine = COnlineTranslationEngine::create(text, small_limits());
        ASSERT_TRUE(engine);
        EXPECT_EQ(engine->is_batch_mode(), c.expected.batch_mode);
        EXPECT_EQ(engine->max_batch_item, c.expected.max_batch_item);
        EXPECT_EQ(engine->max_batch_item_length, c.expected.max_batch_item_length);
        EXPECT_EQ(engine->max_batch_length, c.expected.max_batch_length);
        // A negative length becomes 0, while a fraction such as 1.5 is ignored and leaves 5000.
        EXPECT_EQ(engine->max_request_length, c.expected.max_request_length);
        // Only the value 1 turns this on; 2 does not, unlike batch_translate_mode, where 2 is
        // enough.
        EXPECT_EQ(engine->single_mode_only, c.expected.single_mode_only);
    }
}

TEST(OnlineEngineTest, TranslateHandsOverTheScriptsAnswer) {
    struct Case {
        const char* text;
        MT_ERROR error;
        const char* result;  // the caller's result text afterwards
    };
    // A message from the script is the error and also lands in the result text. An empty message
    // is still an error, since it is not nullopt. Where the script raises or answers with a wrong
    // type, the result text is not touched.
    const Case cases[] = {
        {"hello", std::nullopt, "[hello]"},
        {"message", "service says no", "service says no"},
        {"empty message", "", ""},
        {"number", std::string(internal_error_text), "unchanged"},
        {"raise", std::string(internal_error_text), "unchanged"},
        {"nothing", std::string(internal_error_text), "unchanged"},
        {"number message", std::string(internal_error_text), "unchanged"},
        {"languages", std::nullopt, "en>zh:string"},
    };
    // One engine serves all cases, so those after "raise" also show that a script error does not
    // spoil later calls.
    auto engine = COnlineTranslationEngine::create(fixture_script("answers.lua"), small_limits());
    ASSERT_TRUE(engine);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string result = "unchanged";
        EXPECT_EQ(engine->translate(result, c.text, "en", "zh"), c.error);
        EXPECT_EQ(result, c.result);
    }
    std::string result;
    // Language ids reach the script as Lua integers, not as strings, and the null language name
    // below arrives as nil.
    EXPECT_EQ(engine->translate(result, "languages", LANGUAGE_ID{2}, LANGUAGE_ID{1}), std::nullopt);
    EXPECT_EQ(result, "2>1:integer");
    EXPECT_EQ(engine->translate(result, "languages", nullptr, "zh"), std::nullopt);
    EXPECT_EQ(result, "nil>zh:nil");
}

TEST(OnlineEngineTest, BatchTranslateNeedsOneTextPerText) {
    using TEXTS = std::vector<std::string>;
    struct Case {
        TEXTS texts;
        MT_ERROR error;
        TEXTS results;
    };
    // The script must give exactly one string per text. Too few is an internal error with no
    // results, but a wrong item later in the list can leave the texts before it, as {"a"} shows,
    // so results mean nothing without checking the error. A refusal message becomes the only
    // result.
    const Case cases[] = {
        {{"a", "b"}, std::nullopt, {"A", "B"}},
        {{}, std::nullopt, {}},
        {{"short", "x"}, std::string(internal_error_text), {}},
        {{"number", "x"}, std::string(internal_error_text), {"a"}},
        {{"message"}, "batch refused", {"batch refused"}},
        {{"raise"}, std::string(internal_error_text), {}},
        {{"measured", "x", "y"}, std::nullopt, {"m1", "m2", "m3"}},
        {{"bad length"}, std::string(internal_error_text), {}},
    };
    auto engine = COnlineTranslationEngine::create(fixture_script("answers.lua"), small_limits());
    ASSERT_TRUE(engine);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.texts.empty() ? "(none)" : c.texts.front());
        // No case expects "old" afterwards, so the list is emptied even when the call fails.
        TEXTS results = {"old"};
        EXPECT_EQ(engine->batch_translate(results, c.texts, "en", "zh"), c.error);
        EXPECT_EQ(results, c.results);
    }
}

TEST(OnlineEngineTest, ParametersPassThroughTheScript) {
    auto engine = COnlineTranslationEngine::create(fixture_script("answers.lua"), small_limits());
    ASSERT_TRUE(engine);
    EXPECT_EQ(engine->get_parameter("last_set"), ENGINE_PARAMETER(std::string("none")));
    // The false result does not mean the value was lost: the next line reads it back from the
    // script.
    EXPECT_FALSE(engine->set_parameter("key", "secret"));
    EXPECT_EQ(engine->get_parameter("last_set"), ENGINE_PARAMETER(std::string("key=secret")));
    EXPECT_EQ(engine->get_parameter("float_integer"), ENGINE_PARAMETER(std::int32_t{7}));
    for (const char* name : {"fraction", "big", "two", "unknown"}) {
        SCOPED_TRACE(name);
        // A value the engine cannot hand over is reported as monostate, not as an error, so a
        // caller has to test which alternative it got.
        EXPECT_TRUE(std::holds_alternative<std::monostate>(engine->get_parameter(name)));
    }
}

TEST(OnlineEngineTest, ScriptWithoutFunctionsKeepsTheDefaults) {
    auto engine = COnlineTranslationEngine::create(fixture_script("no_functions.lua"), small_limits());
    ASSERT_TRUE(engine);
    EXPECT_FALSE(engine->is_batch_mode());
    EXPECT_EQ(engine->max_batch_item, 1);
    EXPECT_EQ(engine->max_request_length, 5000);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(engine->get_parameter("anything")));
    // With no script function to take it, setting a parameter gives false and raises nothing.
    EXPECT_FALSE(engine->set_parameter("a", "b"));
    std::string result;
    std::vector<std::string> results{"kept?"};
    EXPECT_EQ(engine->translate(result, "x", "en", "zh"), std::string(internal_error_text));
    EXPECT_EQ(engine->batch_translate(results, {"x"}, "en", "zh"), std::string(internal_error_text));
    // The list is emptied even though there is no batch function to call. The base class differs
    // here and leaves the caller's list alone.
    EXPECT_TRUE(results.empty());
}

// An engine kind that overrides nothing optional.
class CBareEngine final : public CTranslationEngine {
public:
    MT_ERROR translate(std::string& result, std::string_view text, const char*, const char*) override {
        result = text;
        return std::nullopt;
    }
    MT_ERROR translate(std::string& result, std::string_view text, LANGUAGE_ID, LANGUAGE_ID) override {
        result = text;
        return std::nullopt;
    }
};

TEST(TranslationEngineTest, BaseAnswersNotSupportedAndNoValue) {
    CBareEngine engine;
    std::vector<std::string> results{"left alone"};
    // Both overloads, by name and by id, refuse before touching the list, so the caller's old
    // entry is still there afterwards.
    EXPECT_EQ(engine.batch_translate(results, {"a"}, "en", "zh"), std::string(not_supported_text));
    EXPECT_EQ(engine.batch_translate(results, {"a"}, LANGUAGE_ID{2}, LANGUAGE_ID{1}), std::string(not_supported_text));
    EXPECT_EQ(results, std::vector<std::string>{"left alone"});
    EXPECT_FALSE(engine.set_parameter("path", "x"));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(engine.get_parameter("path")));
    EXPECT_FALSE(engine.is_batch_mode());
    EXPECT_EQ(engine.max_batch_item, 1);
    EXPECT_EQ(engine.max_request_length, 5000);
}

}  // namespace
}  // namespace qelt::mt
