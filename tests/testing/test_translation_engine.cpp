/*
 * Answers translation calls from a table and keeps a log of them, with one mutex guarding the
 * state shared between the test and the calling threads. Each answered call first passes through
 * begin_call, which logs it, waits while the engine is held and picks a failure; only then is the
 * answer looked up. One condition variable serves both directions: it tells the test that a call
 * has arrived and tells waiting calls that they may go on.
 */
#include "testing/test_translation_engine.h"

namespace qelt::testing {

void CTestTranslationEngine::set_answer(std::string text, std::string translation) {
    const std::lock_guard guard(lock_);
    answers_[std::move(text)] = std::move(translation);
}

void CTestTranslationEngine::fail_text(std::string text) {
    const std::lock_guard guard(lock_);
    failing_texts_.insert(std::move(text));
}

// The index counts logged calls from the engine's creation, and clear_failures does not restart
// it.
void CTestTranslationEngine::fail_call(std::size_t index) {
    const std::lock_guard guard(lock_);
    failing_calls_.insert(index);
}

void CTestTranslationEngine::clear_failures() {
    const std::lock_guard guard(lock_);
    failing_texts_.clear();
    failing_calls_.clear();
}

void CTestTranslationEngine::hold() {
    const std::lock_guard guard(lock_);
    held_ = true;
}

void CTestTranslationEngine::release() {
    {
        const std::lock_guard guard(lock_);
        held_ = false;
    }
    // Wakes all waiters, as held calls and wait_for_calls share this condition variable.
    changed_.notify_all();
}

bool CTestTranslationEngine::wait_for_calls(std::size_t count, std::chrono::milliseconds timeout) {
    std::unique_lock lock(lock_);
    return changed_.wait_for(lock, timeout, [&] { return calls_.size() >= count; });
}

std::vector<TEST_ENGINE_CALL> CTestTranslationEngine::calls() const {
    const std::lock_guard guard(lock_);
    return calls_;
}

std::vector<std::string> CTestTranslationEngine::parameters() const {
    const std::lock_guard guard(lock_);
    return parameters_;
}

bool CTestTranslationEngine::set_parameter(std::string_view name, std::string_view value) {
    const std::lock_guard guard(lock_);
    parameters_.push_back(std::string(name) + "=" + std::string(value));
    auto& stored = values_[std::string(name)];
    // A name not seen before starts as empty: setting "path" to "a" returns true, and setting it
    // to "a" again returns false.
    const bool changed = stored != value && (name == "path" || name == "model");
    stored = value;
    return changed;
}

// Reads the table without locking, so the caller must hold the mutex.
std::string CTestTranslationEngine::answer_for(std::string_view text) const {
    const auto found = answers_.find(text);
    return found != answers_.end() ? found->second : "T(" + std::string(text) + ")";
}

mt::MT_ERROR CTestTranslationEngine::begin_call(std::vector<std::string> texts, std::string source,
                                                std::string target) {
    std::unique_lock lock(lock_);
    const std::size_t index = calls_.size();
    calls_.push_back({texts, std::move(source), std::move(target), tick_source().now(), std::this_thread::get_id()});
    // Announced before the wait below, so a test can hold the engine, wait for the call to arrive
    // and then act while it is blocked.
    changed_.notify_all();
    changed_.wait(lock, [&] { return !held_; });
    // Failures are looked up after the wait, so those set while a call is held still apply to it.
    // A failing index wins over a failing text.
    if (failing_calls_.count(index)) return "failed call " + std::to_string(index);
    for (const std::string& text : texts)
        if (failing_texts_.count(text)) return "failed: " + text;
    return std::nullopt;
}

mt::MT_ERROR CTestTranslationEngine::translate(std::string& result, std::string_view text, const char* source,
                                               const char* target) {
    if (auto error = begin_call({std::string(text)}, source ? source : "", target ? target : "")) return error;
    // begin_call has released the mutex by now; it is not recursive, so it could not be locked
    // around that call.
    const std::lock_guard guard(lock_);
    result = answer_for(text);
    return std::nullopt;
}

mt::MT_ERROR CTestTranslationEngine::translate(std::string& result, std::string_view text, mt::LANGUAGE_ID source,
                                               mt::LANGUAGE_ID target) {
    // Ids are logged as decimal text, so id 7 appears as "7" in the recorded call.
    return translate(result, text, std::to_string(source).c_str(), std::to_string(target).c_str());
}

mt::MT_ERROR CTestTranslationEngine::batch_translate(std::vector<std::string>& results,
                                                     const std::vector<std::string>& texts, const char* source,
                                                     const char* target) {
    if (!batch_mode) return mt::CTranslationEngine::batch_translate(results, texts, source, target);
    // Cleared first, so a failed batch leaves no results: with "b" set to fail, the texts "a" and
    // "b" give only the error "failed: b". The whole list counts as one call.
    results.clear();
    if (auto error = begin_call(texts, source ? source : "", target ? target : "")) return error;
    const std::lock_guard guard(lock_);
    for (const std::string& text : texts) results.push_back(answer_for(text));
    return std::nullopt;
}

mt::MT_ERROR CTestTranslationEngine::batch_translate(std::vector<std::string>& results,
                                                     const std::vector<std::string>& texts, mt::LANGUAGE_ID source,
                                                     mt::LANGUAGE_ID target) {
    return batch_translate(results, texts, std::to_string(source).c_str(), std::to_string(target).c_str());
}

}  // namespace qelt::testing
