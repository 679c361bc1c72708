/*
 * Review notes live in a map from record index to one entry with a comment, a suggestion and a
 * thread of messages, and these tests cover the functions that read and change it. The two store
 * functions create an entry when the first text arrives, report whether anything changed, and
 * erase the entry once it has no text and no message left. effective_target works on a record
 * alone and decides what counts as its translation.
 */
#include "project/review_notes.h"

#include <gtest/gtest.h>

namespace qelt {
namespace {

constexpr std::uint32_t PROOF = REVIEW_SIDE_PROOFREADING;
constexpr std::uint32_t REVISE = REVIEW_SIDE_REVISION;

// The notes hold the expected note of the record and nothing else, or nothing at all.
void expect_only_note(const REVISION_MAP& notes, std::uint32_t record, const std::optional<REVISION_ENTRY>& expected) {
    // No expectation means the whole map is empty, so an entry left behind with empty texts fails
    // too.
    if (!expected) {
        EXPECT_TRUE(notes.empty());
        return;
    }
    ASSERT_EQ(notes.size(), 1u);
    ASSERT_EQ(notes.count(record), 1u);
    EXPECT_EQ(notes.at(record), *expected);
}

// The target text comes first, even with RECORD_TARGET_IS_SOURCE set. The source stands in only if
// that flag is set and the target has neither text nor codes: a lone TAG_BOLD already counts as a
// translation and gives an empty text.
TEST(ReviewNotesTest, EffectiveTargetOfARecord) {
    struct Case {
        const char* name;
        std::string target;
        std::vector<TAG_CODE> tags;
        std::uint32_t flags;
        std::string_view expected;
    };
    const Case cases[] = {
        {"own translation", "译文", {}, RECORD_TARGET_IS_SOURCE, "译文"},
        {"untranslated", "", {}, 0, ""},
        {"same as source", "", {}, RECORD_TARGET_IS_SOURCE, "Source"},
        {"codes only", "", {TAG_BOLD}, RECORD_TARGET_IS_SOURCE, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTranslationRecord record;
        record.source = "Source";
        record.target = c.target;
        record.target_tags = c.tags;
        record.flags = c.flags;
        EXPECT_EQ(effective_target(record), c.expected);
    }
}

// Both texts are replaced together, so storing c with an empty suggestion over a and b leaves c
// alone, not c and b. Messages are not touched, and they keep an otherwise empty note alive.
TEST(ReviewNotesTest, StoringCommentAndSuggestion) {
    struct Case {
        const char* name;
        std::optional<REVISION_ENTRY> before;
        std::string comment, suggestion;
        bool changed;
        std::optional<REVISION_ENTRY> after;
    };
    const REVISION_ENTRY with_message{"", "", {{PROOF, "问"}}};
    const Case cases[] = {
        {"nothing typed, nothing stored", std::nullopt, "", "", false, std::nullopt},
        {"a comment makes a note", std::nullopt, "意见", "", true, REVISION_ENTRY{"意见", "", {}}},
        {"a suggestion makes a note", std::nullopt, "", "建议", true, REVISION_ENTRY{"", "建议", {}}},
        {"the same texts change nothing", REVISION_ENTRY{"a", "b", {}}, "a", "b", false, REVISION_ENTRY{"a", "b", {}}},
        {"new texts replace both", REVISION_ENTRY{"a", "b", {}}, "c", "", true, REVISION_ENTRY{"c", "", {}}},
        {"an emptied note goes", REVISION_ENTRY{"a", "b", {}}, "", "", true, std::nullopt},
        {"a note with messages stays", REVISION_ENTRY{"a", "b", {{PROOF, "问"}}}, "", "", true, with_message},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        REVISION_MAP notes;
        if (c.before) notes[7] = *c.before;
        EXPECT_EQ(store_review_texts(notes, 7, c.comment, c.suggestion), c.changed);
        expect_only_note(notes, 7, c.after);
    }
}

// A side can edit the last message of a thread if it wrote that message itself. When the other
// side wrote last, own_last_message gives an empty text and storing appends: 问 from PROOF, then 答
// from REVISE, makes two messages. Storing 再答 from REVISE next replaces 答, and storing an empty
// text removes it.
TEST(ReviewNotesTest, MessagesOfBothSides) {
    struct Case {
        const char* name;
        std::optional<REVISION_ENTRY> before;
        std::uint32_t side;
        std::string initial;  // what the writer starts from
        std::string text;
        bool changed;
        std::optional<REVISION_ENTRY> after;
    };
    const Case cases[] = {
        {"a first message makes the note", std::nullopt, PROOF, "", "请核对", true,
         REVISION_ENTRY{"", "", {{PROOF, "请核对"}}}},
        {"an empty first message is nothing", std::nullopt, PROOF, "", "", false, std::nullopt},
        {"an answer follows the thread", REVISION_ENTRY{"c", "", {{PROOF, "问"}}}, REVISE, "", "答", true,
         REVISION_ENTRY{"c", "", {{PROOF, "问"}, {REVISE, "答"}}}},
        {"one's own last message is edited", REVISION_ENTRY{"", "", {{PROOF, "问"}, {REVISE, "答"}}}, REVISE, "答",
         "再答", true, REVISION_ENTRY{"", "", {{PROOF, "问"}, {REVISE, "再答"}}}},
        {"the same text changes nothing", REVISION_ENTRY{"", "", {{REVISE, "答"}}}, REVISE, "答", "答", false,
         REVISION_ENTRY{"", "", {{REVISE, "答"}}}},
        {"emptied, one's own message goes", REVISION_ENTRY{"c", "", {{PROOF, "问"}, {REVISE, "答"}}}, REVISE, "答", "",
         true, REVISION_ENTRY{"c", "", {{PROOF, "问"}}}},
        {"a note left empty is erased", REVISION_ENTRY{"", "", {{PROOF, "问"}}}, PROOF, "问", "", true, std::nullopt},
        {"emptied, another's message stays", REVISION_ENTRY{"", "", {{PROOF, "问"}}}, REVISE, "", "", false,
         REVISION_ENTRY{"", "", {{PROOF, "问"}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        REVISION_MAP notes;
        if (c.before) notes[2] = *c.before;
        // Must be read before the store below, which can change the last message.
        EXPECT_EQ(own_last_message(notes, 2, c.side), c.initial);
        EXPECT_EQ(store_review_message(notes, 2, c.side, c.text), c.changed);
        expect_only_note(notes, 2, c.after);
    }
}

}  // namespace
}  // namespace qelt
