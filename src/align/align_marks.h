#pragma once
// The marks a translator puts on sentence pairs: a marked pair starts a region that is aligned on
// its own; a fixed pair (confirmed or error) survives alignment unchanged.

#include <cstdint>
#include <optional>

#include "project/align_file.h"

namespace qelt {

enum ALIGN_FLAGS : std::uint32_t {
    ALIGN_LINKED = 0x40000000,
    ALIGN_CONFIRMED = 0x08000000,
    ALIGN_ERROR = 0x04000000,
};

inline constexpr std::uint32_t ALIGN_MARK_MASK = ALIGN_LINKED | ALIGN_CONFIRMED | ALIGN_ERROR;
inline constexpr std::uint32_t ALIGN_FIXED_MASK = ALIGN_CONFIRMED | ALIGN_ERROR;

// Files may hold any combination of marks, so each is tested on its own.
inline bool is_marked(const CSentenceRecord& record) { return (record.flags & ALIGN_MARK_MASK) != 0; }
inline bool is_fixed(const CSentenceRecord& record) { return (record.flags & ALIGN_FIXED_MASK) != 0; }

// Clears the marks, keeping every other bit; true when the flags changed.
bool clear_align_marks(CSentenceRecord& record);
// Makes `mark` the record's only mark, keeping the other bits; true when the flags changed.
bool set_align_mark(CSentenceRecord& record, ALIGN_FLAGS mark);
// The one mark a row shows of those its flags hold: confirmed wins over error, error over linked;
// nullopt when it holds none.
std::optional<ALIGN_FLAGS> shown_align_mark(std::uint32_t flags);

}  // namespace qelt
