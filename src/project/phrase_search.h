#pragma once
// Finds the memory records whose source holds a phrase, word by word through word ids (each
// phrase word may also stand in another of its forms), with backward DAWG matching over bit masks,
// and reports where the phrase lies in the rebuilt source.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "project/memory_lookup.h"
#include "project/tm_search_engine.h"

namespace qelt {

class CFolder;
class CLanguageSupport;

// One hit: the record's texts and the byte range of the phrase in the rebuilt source.
struct CSentencePhraseRecord {
    std::uint32_t value = 0;
    std::uint32_t key = 0;  // the record's key in editable memories
    std::string source;
    std::string target;
    std::string note;
    std::size_t offset = 0;
    std::size_t length = 0;  // with the blank after the phrase's last word when it has one
    const STORE_DESCRIPTOR* store = nullptr;
};

using PHRASE_CALLBACK = std::function<void(std::uint32_t request, const CSentencePhraseRecord&)>;

class CTMPhraseSearchEngine : public CTMSearchEngine {
public:
    // Bit masks of one u32 hold the positions, with bit 31 marking a phrase word.
    static constexpr std::size_t max_positions = 30;

    // The language support gives the word forms; it may be null (words stand for themselves).
    explicit CTMPhraseSearchEngine(const CLanguageSupport* language);

    // Searches every store of the project and calls the callback for each hit on this thread;
    // returns when done or stopped.
    void search(CProjectFile& project, std::string_view phrase, std::uint32_t request);

    // Prepares the phrase for a memory; false when it has no position or more than 30.
    template <typename Vocabulary>
    bool prepare_phrase(const Vocabulary& store, const CDynamicVocabulyTable& phrase_words,
                        const std::vector<WORD_CODE_PAIR>& tokens);
    // The first position at which the prepared phrase occurs, or -1.
    int find_phrase(CRecordCodes codes) const;

    // Set by the owner to abandon the running search; search never clears it.
    std::atomic<bool> stop = false;
    PHRASE_CALLBACK callback;

private:
    void build_masks();
    void search_folder(const CFolder& folder);
    void search_reference_folder(const REFERENCE_FOLDER& folder);
    template <typename Memory>
    void search_memory(const Memory& memory, STORE_KIND kind, const void* store);

    std::uint32_t accept_mask_ = 0;
    CProjectFile* project_ = nullptr;
    std::uint32_t request_ = 0;
    CDynamicVocabulyTable phrase_words_;
    std::vector<WORD_CODE_PAIR> tokens_;
    std::deque<STORE_DESCRIPTOR> descriptors_;  // hits point into it, so it must not move
};

template <typename Vocabulary>
bool CTMPhraseSearchEngine::prepare_phrase(const Vocabulary& store, const CDynamicVocabulyTable& phrase_words,
                                           const std::vector<WORD_CODE_PAIR>& tokens) {
    prepare_similarity(store, phrase_words, tokens);
    const std::size_t positions = position_count();
    if (positions == 0 || positions > max_positions) return false;
    build_masks();
    return true;
}

}  // namespace qelt
