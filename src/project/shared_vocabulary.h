#pragma once
// The words of the project dictionary, shared by the dictionaries that hold the same ones: a copy
// shares the table, and the first change of a shared table copies it. An edit of a published
// dictionary that adds no word (a translation, a note, a term mark, a known source) copies none.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string_view>
#include <vector>

#include "textcore/vocabulary_table.h"

namespace qelt {

class CSharedVocabulary {
public:
    CSharedVocabulary() : table_(std::make_shared<CDynamicVocabulyTable>()) {}
    // A moved-from vocabulary still shares its table, so it stays usable.
    CSharedVocabulary(const CSharedVocabulary&) = default;
    CSharedVocabulary& operator=(const CSharedVocabulary&) = default;

    // Reading, on any number of threads.
    const CDynamicVocabulyTable& table() const { return *table_; }
    std::size_t size() const { return table_->size(); }
    std::string_view get_word(std::uint32_t id) const { return table_->get_word(id); }
    std::uint32_t find_word_id(std::string_view word) const { return table_->find_word_id(word); }
    bool write(std::FILE* stream) const { return table_->write(stream); }

    // Changing, only in a dictionary no other thread sees. The table to change, copied first when
    // another dictionary shares it.
    CDynamicVocabulyTable& edit() {
        if (table_.use_count() != 1) {
            auto copy = std::make_shared<CDynamicVocabulyTable>();
            copy->assign(*table_);
            table_ = std::move(copy);
        }
        return *table_;
    }
    // As the table's; a word already held is found without copying the table.
    std::uint32_t get_word_id(std::string_view word, bool add) {
        const std::uint32_t id = table_->find_word_id(word);
        return id != 0 || !add ? id : edit().get_word_id(word, true);
    }
    void clear() {
        if (table_.use_count() != 1)
            table_ = std::make_shared<CDynamicVocabulyTable>();
        else
            table_->clear();
    }
    bool read(const std::uint8_t* image, std::size_t size, std::size_t& position) {
        return edit().read(image, size, position);
    }
    void renumber(std::vector<std::uint32_t>& old_to_new) { edit().renumber(old_to_new); }

private:
    std::shared_ptr<CDynamicVocabulyTable> table_;
};

}  // namespace qelt
