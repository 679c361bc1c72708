#pragma once
// The review notes of proofreading and revision projects as their writers change them: a
// reviewer's comment and suggestion per record and the thread of messages between reviewer and
// translator. Every writer keeps one rule: a note with no comment, no suggestion and no message
// is not kept.

#include <cstdint>
#include <string>
#include <string_view>

#include "project/data_file.h"

namespace qelt {

// The translation a record stands for: its target text; while the target is empty, the source
// when the record is marked as its own translation (and has no target codes), else nothing.
std::string_view effective_target(const CTranslationRecord& record);

// Stores a comment and a suggestion (taken as they are) for the record: a new note when either is
// set, changed texts on an existing one, which goes when nothing is left in it. True when the
// notes changed.
bool store_review_texts(REVISION_MAP& notes, std::uint32_t record, std::string_view comment,
                        std::string_view suggestion);

// The text with which the writer on `side` starts a message: the note's last message when that is
// their own (they edit it), else nothing.
std::string own_last_message(const REVISION_MAP& notes, std::uint32_t record, std::uint32_t side);

// Stores the message of `side`: a non-empty text replaces the side's own last message or follows
// the thread (a missing note is made); an empty text removes the side's own last message and a
// note left empty with it. True when the notes changed.
bool store_review_message(REVISION_MAP& notes, std::uint32_t record, std::uint32_t side, std::string_view text);

}  // namespace qelt
