/*
 * Looks a phrase up in the coded sources of a project's data files, its own memory, the loaded
 * referenced memories and the loaded reference projects, in that order. The phrase is tokenized
 * once, then prepared again for each memory, because word ids hold only within one vocabulary.
 * Records are scanned by word id through bit masks, and text is rebuilt only for a record that
 * matches. A record gives at most one hit, for its first occurrence, and once stop is set no
 * further record is scanned.
 */
#include "project/phrase_search.h"

#include <shared_mutex>

#include "project/base_file.h"
#include "project/project_file.h"
#include "text/language_support.h"

namespace qelt {
namespace {

// Position bits grow from bit 0, so a phrase of up to 31 positions stays clear of this mark.
constexpr std::uint32_t kPhraseWord = 0x80000000;

// Bytes of the text rebuilt from the codes [first, end): each word and a blank after a separated one.
template <typename Vocabulary>
std::size_t rebuilt_length(const Vocabulary& vocabulary, CRecordCodes codes, std::size_t first, std::size_t end) {
    std::size_t length = 0;
    for (std::size_t i = first; i < end; ++i) {
        length += vocabulary.get_word(codes[i] & WORD_CODE_ID_MASK).size();
        if ((codes[i] & WORD_CODE_SEPARATOR) != 0) ++length;
    }
    return length;
}

}  // namespace

CTMPhraseSearchEngine::CTMPhraseSearchEngine(const CLanguageSupport* language) {
    if (language == nullptr) return;
    // The pointer is captured, so the language must outlive the engine. The word itself is added
    // so that it is searched even if the language gives no forms.
    word_forms = [language](std::set<std::string>& forms, const char* word) {
        forms.clear();
        language->get_word_forms(forms, word);
        forms.emplace(word);
    };
}

// The last position owns bit 0 and the first the highest, since windows are read backwards. For
// the ids a b a, a gets 1 | 4 = 5, b gets 2, and the accept mask is 4. At least one position is
// needed for the final shift.
void CTMPhraseSearchEngine::build_masks() {
    const std::size_t positions = position_count();
    std::map<std::uint32_t, std::uint32_t> masks;
    std::uint32_t bit = 1;
    for (std::size_t k = positions; k-- > 0;) {
        masks[first_codes_[k] & WORD_CODE_ID_MASK] |= bit;
        for (std::size_t i = other_begin_[k]; i < other_begin_[k + 1]; ++i) masks[other_codes_[i] & WORD_CODE_ID_MASK] |= bit;
        bit <<= 1;
    }
    // Id 0 stands for a word the memory lacks, so it must not match anything.
    masks.erase(0);
    std::vector<ID_PAIR> pairs;
    for (const auto& [id, mask] : masks) pairs.emplace_back(id, mask | kPhraseWord);
    set_pairs(std::move(pairs));
    accept_mask_ = std::uint32_t{1} << (positions - 1);
}

// Reads each window from its end; d keeps the phrase positions where the words read so far can
// start. With a b a sought in x a b a, the first window reads b, then a, which begins the phrase
// at offset 1, then fails on x; the window moves by 1 and matches, giving 1.
int CTMPhraseSearchEngine::find_phrase(CRecordCodes codes) const {
    const std::size_t m = position_count();
    const std::size_t count = codes.size();
    // Keeps count - m from wrapping below zero, and an empty phrase from looping with a step of 0.
    if (m == 0 || count < m) return -1;
    for (std::size_t pos = 0; pos <= count - m;) {
        std::size_t j = m;
        std::size_t last = m;
        std::uint32_t d = ~std::uint32_t{0};
        while (d != 0 && j > 0) {
            --j;
            const ID_PAIR* pair = find_pair(codes[pos + j] & WORD_CODE_ID_MASK);
            const std::uint32_t b = pair != nullptr ? pair->second : 0;
            d = (b & kPhraseWord) != 0 ? d & b : 0;
            if ((d & accept_mask_) != 0) {
                if (j == 0) return static_cast<int>(pos);
                // The words from j on begin the phrase, so the next window may not start later
                // than here. If this never happens, the whole window is skipped.
                last = j;
            }
            // Also pushes the phrase mark out of the top bit, so it does not keep d alive.
            d <<= 1;
        }
        pos += last;
    }
    return -1;
}

void CTMPhraseSearchEngine::search(CProjectFile& project, std::string_view phrase, std::uint32_t request) {
    project_ = &project;
    request_ = request;
    // Hits point into this list, so store pointers from an earlier search end here.
    descriptors_.clear();
    phrase_words_.clear();
    tokenize_to_word_codes(phrase, tokens_, phrase_words_, true);
    {
        // Callbacks for the project's own files and memory run under this shared lock, so they
        // must not lock the mutex exclusively.
        const std::shared_lock lock(project.memories_mutex);
        search_folder(project.root);
        if (!stop) search_memory(project.memory, STORE_PROJECT_MEMORY, &project.memory);
    }
    for (const auto& entry : project.memories) {
        if (stop) return;
        if (entry.object == nullptr || !entry.object->is_loaded()) continue;
        search_memory(entry.object->database(), STORE_STATIC_MEMORY, &entry.object->database());
    }
    for (const auto& entry : project.reference_projects) {
        if (stop) return;
        if (entry.object == nullptr || !entry.object->is_loaded()) continue;
        search_reference_folder(entry.object->root);
        if (!stop) search_memory(entry.object->memory, STORE_UNORDERED_MEMORY, &entry.object->memory);
    }
}

void CTMPhraseSearchEngine::search_folder(const CFolder& folder) {
    for (const auto& child : folder.children) {
        if (child->kind == NODE_FOLDER) {
            search_folder(static_cast<const CFolder&>(*child));
            continue;
        }
        if (child->kind != NODE_DATA_FILE) continue;
        const auto& file = static_cast<const CDataFile&>(*child);
        // No stop test is needed in this walk, as search_memory returns at once when it is set.
        if (!file.memory.records.empty()) search_memory(file.memory, STORE_FILE_MEMORY, &file);
    }
}

// A reference project's data file is a file of the project, not a memory of its own.
void CTMPhraseSearchEngine::search_reference_folder(const REFERENCE_FOLDER& folder) {
    for (const REFERENCE_DATA_FILE& file : folder.data_files) {
        if (stop) return;
        search_memory(file.memory, STORE_REFERENCE_FILE, &file);
    }
    for (const REFERENCE_FOLDER& sub_folder : folder.folders) search_reference_folder(sub_folder);
}

template <typename Memory>
void CTMPhraseSearchEngine::search_memory(const Memory& memory, STORE_KIND kind, const void* store) {
    if (stop || !prepare_phrase(memory.source_words, phrase_words_, tokens_)) return;
    const STORE_DESCRIPTOR* descriptor = &descriptors_.emplace_back(STORE_DESCRIPTOR{kind, store});
    const std::size_t m = position_count();
    CReferenceSentenceRecord texts;
    CSentencePhraseRecord hit;
    for (const auto& record : memory.records) {
        if (stop) return;
        const CRecordCodes source = source_codes(record);
        if (source.size() == 0 || target_codes(record).size() == 0) continue;
        const int found = find_phrase(source);
        if (found < 0) continue;
        const auto position = static_cast<std::size_t>(found);
        fill_match(texts, memory, record);
        hit.key = texts.key;
        hit.source = std::move(texts.source);
        hit.target = std::move(texts.target);
        hit.note = std::move(texts.note);
        // Counted in bytes of the rebuilt source: with "the " before the phrase the offset is 3 +
        // 1 = 4.
        hit.offset = rebuilt_length(memory.source_words, source, 0, position);
        hit.length = rebuilt_length(memory.source_words, source, position, position + m);
        hit.store = descriptor;
        callback(request_, hit);
    }
}

}  // namespace qelt
