#pragma once
// A translation engine for tests of whatever drives engines (slots, pre-translation): it answers
// from a table or by a fixed rule, fails where told, can hold a call until released, and records
// every call with the tick it started at and the thread it ran on.

#include "mt/translation_engine.h"

#include "base/tick_source.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace qelt::testing {

struct TEST_ENGINE_CALL {
    std::vector<std::string> texts;  // one for translate, the list for batch_translate
    std::string source;
    std::string target;
    TICK tick = 0;
    std::thread::id thread;
};

class CTestTranslationEngine final : public mt::CTranslationEngine {
public:
    // Without an answer of its own a text translates to "T(" + text + ")".
    void set_answer(std::string text, std::string translation);
    // Texts whose translation fails with "failed: <text>", and calls (counted from 0) that fail
    // with "failed call <n>".
    void fail_text(std::string text);
    void fail_call(std::size_t index);
    void clear_failures();
    // While held, calls wait inside the engine until release().
    void hold();
    void release();
    // Waits until `count` calls have started; false after the timeout.
    bool wait_for_calls(std::size_t count, std::chrono::milliseconds timeout);
    std::vector<TEST_ENGINE_CALL> calls() const;
    // The parameters passed in, in order, as "name=value".
    std::vector<std::string> parameters() const;
    // "path" and "model" change the translations when their value changes.
    bool set_parameter(std::string_view name, std::string_view value) override;

    mt::MT_ERROR translate(std::string& result, std::string_view text, const char* source, const char* target) override;
    mt::MT_ERROR translate(std::string& result, std::string_view text, mt::LANGUAGE_ID source,
                           mt::LANGUAGE_ID target) override;
    mt::MT_ERROR batch_translate(std::vector<std::string>& results, const std::vector<std::string>& texts,
                                 const char* source, const char* target) override;
    mt::MT_ERROR batch_translate(std::vector<std::string>& results, const std::vector<std::string>& texts,
                                 mt::LANGUAGE_ID source, mt::LANGUAGE_ID target) override;

private:
    // Records the call, waits while held, and tells whether it fails (with the error text).
    mt::MT_ERROR begin_call(std::vector<std::string> texts, std::string source, std::string target);
    std::string answer_for(std::string_view text) const;

    mutable std::mutex lock_;
    std::condition_variable changed_;
    std::map<std::string, std::string, std::less<>> answers_;
    std::set<std::string, std::less<>> failing_texts_;
    std::set<std::size_t> failing_calls_;
    bool held_ = false;
    std::vector<TEST_ENGINE_CALL> calls_;
    std::vector<std::string> parameters_;
    std::map<std::string, std::string, std::less<>> values_;
};

}  // namespace qelt::testing
