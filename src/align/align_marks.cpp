/*
 * Changes and reads the mark bits in a record's flags; the setters compare old and new flags to
 * report a real change.
 */
#include "align/align_marks.h"

namespace qelt {

bool clear_align_marks(CSentenceRecord& record) {
    const std::uint32_t old = record.flags;
    record.flags &= ~ALIGN_MARK_MASK;
    return record.flags != old;
}

bool set_align_mark(CSentenceRecord& record, ALIGN_FLAGS mark) {
    const std::uint32_t old = record.flags;
    record.flags = (record.flags & ~ALIGN_MARK_MASK) | mark;
    return record.flags != old;
}

std::optional<ALIGN_FLAGS> shown_align_mark(std::uint32_t flags) {
    // The list order is the precedence: 0x0C000000 shows as confirmed.
    for (const ALIGN_FLAGS mark : {ALIGN_CONFIRMED, ALIGN_ERROR, ALIGN_LINKED})
        if ((flags & mark) != 0)
            return mark;
    return std::nullopt;
}

}  // namespace qelt
