#pragma once
// One unit of an imported document as the project keeps it, and the style codes that travel
// beside its texts. A record takes 64 bytes: its texts and lists are the compact members of
// record_text.h, and the sources of one document share one block.

#include <cstdint>

#include "project/record_text.h"
#include "project/tag_code.h"

namespace qelt {

// Record flags.
inline constexpr std::uint32_t RECORD_TARGET_IS_SOURCE = 0x10000;
inline constexpr std::uint32_t RECORD_SOURCE_PATCHED = 0x1000000;
inline constexpr std::uint32_t RECORD_LOCKED = 0x8000000;
// Any of these bits keeps a unit from being split or merged with a neighbour.
inline constexpr std::uint32_t RECORD_UNSPLITTABLE_MASK = 0xF000000;

struct CTranslationRecord {
    std::uint32_t flags = 0;
    std::uint32_t id = 0;     // unique in its data file, from 1; the key of its pair in the file's memory
    std::uint32_t value = 0;  // kept with the record
    CSharedText source;
    CRecordString target;
    CRecordString note;
    CRecordArray values;  // kept with the record
    CRecordArray target_tags;

    bool operator==(const CTranslationRecord&) const = default;
};

static_assert(sizeof(CTranslationRecord) <= 64, "a document holds tens of thousands of records");

}  // namespace qelt
