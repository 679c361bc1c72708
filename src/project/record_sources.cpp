#include "project/record_sources.h"

#include <utility>

namespace qelt {

void CRecordSources::add(std::string_view text) {
    // A block is indexed by u32 offsets; a document whose sources outgrow it goes on in another.
    if (!builder_.can_append(text.size()) && !builder_.empty())
        close_block();
    stretches_.push_back(builder_.append(text));
}

void CRecordSources::close_block() {
    blocks_.push_back(builder_.finish());
    block_ends_.push_back(stretches_.size());
}

void CRecordSources::hand_out(std::span<CTranslationRecord> records) {
    close_block();
    std::size_t index = 0;
    for (std::size_t block = 0; block < blocks_.size(); ++block) {
        for (; index < block_ends_[block] && index < records.size(); ++index)
            records[index].source = CSharedText(blocks_[block], stretches_[index]);
    }
    stretches_.clear();
    blocks_.clear();
    block_ends_.clear();
}

}  // namespace qelt
