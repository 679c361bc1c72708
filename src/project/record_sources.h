#pragma once
// The sources of a document's records gathered into shared blocks: the units of a document hold
// no allocation of their own for their source texts, and copies of the records share the blocks.

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "project/record_text.h"
#include "project/translation_record.h"

namespace qelt {

class CRecordSources {
public:
    // The first block is made ready for about this many bytes; a block holds at most `block_limit`
    // (tests make it small).
    explicit CRecordSources(std::size_t expected_bytes = 0,
                            std::size_t block_limit = CTextBlockBuilder::kMaxBytes)
        : builder_(expected_bytes, block_limit) {}

    // Room for the stretches of this many sources, where the caller knows their number.
    void reserve(std::size_t sources) { stretches_.reserve(sources); }
    // The source of the next record, in record order.
    void add(std::string_view text);
    // Gives the records their sources, the first record the first source added; there are as many
    // records as sources. The gathering starts again empty.
    void hand_out(std::span<CTranslationRecord> records);

private:
    void close_block();

    CTextBlockBuilder builder_;
    std::vector<TEXT_STRETCH> stretches_;
    std::vector<CTextBlock> blocks_;
    std::vector<std::size_t> block_ends_;  // the number of stretches up to the end of each closed block
};

}  // namespace qelt
