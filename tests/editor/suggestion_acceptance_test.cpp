/*
 * Checks that accepting all suggestions of a file turns its revision notes into translations, as a
 * commit by hand would. Notes are keyed by record index; the call changes the records, gathers the
 * changed rows and returns whether there were any. Those rows are then passed on to be remembered
 * in the file's memory, which the last test reads back.
 */
#include "editor/suggestion_acceptance.h"

#include <gtest/gtest.h>

#include "editor/tagged_test_processor.h"
#include "project/data_file.h"
#include "project/project_file.h"
#include "project/word_codes.h"

namespace qelt {
namespace {

constexpr TAG_CODE acceptance_bold_at(std::uint32_t offset) { return tag_with_offset(TAG_BOLD, offset); }

// The target text that the file's memory keeps for a record id, or nothing.
std::optional<std::string> remembered_target(const CDataFile& file, std::uint32_t id) {
    // Searches by record id, not by row. The memory keeps a target as word ids, so the text is put
    // together again from the file's own word table.
    for (const auto& stored : file.memory.records) {
        if (stored.key != id) continue;
        std::string text;
        join_word_ids(file.memory.target_words, text, stored.target);
        return text;
    }
    return std::nullopt;
}

TEST(SuggestionAcceptance, EachSuggestionIsCommittedAsTheTranslation) {
    struct Case {
        const char* name;
        std::uint32_t flags;
        std::string target;
        std::vector<TAG_CODE> target_tags;
        std::string suggestion;
        bool changed;
        std::uint32_t flags_after;
        std::string target_after;
        std::vector<TAG_CODE> tags_after;
    };
    // Replacing a translation drops its tag codes, while an equal suggestion leaves them. A
    // suggestion equal to the source "First." is stored as a flag with an empty target, and a
    // later translation clears that flag again.
    const Case cases[] = {
        {"a suggestion replaces the translation", 0, "Erste.", {acceptance_bold_at(0)}, "Eins.", true, 0, "Eins.", {}},
        {"an untranslated unit takes it", 0, "", {}, "Eins.", true, 0, "Eins.", {}},
        {"an approved unit keeps its translation",
         RECORD_LOCKED,
         "Erste.",
         {},
         "Eins.",
         false,
         RECORD_LOCKED,
         "Erste.",
         {}},
        {"an empty suggestion is passed over", 0, "Erste.", {}, "", false, 0, "Erste.", {}},
        {"the same translation is left with its codes",
         0,
         "Eins.",
         {acceptance_bold_at(0)},
         "Eins.",
         false,
         0,
         "Eins.",
         {acceptance_bold_at(0)}},
        {"the source as suggestion stands for the source",
         0,
         "Erste.",
         {},
         "First.",
         true,
         RECORD_TARGET_IS_SOURCE,
         "",
         {}},
        {"a unit standing for its source takes a translation",
         RECORD_TARGET_IS_SOURCE,
         "",
         {},
         "Eins.",
         true,
         0,
         "Eins.",
         {}},
    };
    const auto project = new_project_file(PROJECT_REVISION, 2, 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new file for each case, since accepting changes records, rows and the modified flag.
        // The second record has no note, so it must not turn up among the rows.
        auto file = testing::make_tagged_file({{"First.", {}, 0}, {"Second.", {}, 1}});
        CTranslationRecord& record = file->records[0];
        record.flags = c.flags;
        record.target = c.target;
        record.target_tags = c.target_tags;
        file->revisions = std::make_unique<REVISION_MAP>();
        (*file->revisions)[0] = {"意见", c.suggestion, {}};
        CCommittedRows committed;
        EXPECT_EQ(accept_all_suggestions(*file, *project, committed), c.changed);
        // The rows, the return value and the modified flag have to agree: a suggestion passed over
        // leaves no trace in any of them.
        EXPECT_EQ(committed.rows, c.changed ? std::vector<int>{0} : std::vector<int>{});
        EXPECT_EQ(file->modified, c.changed);
        EXPECT_EQ(record.flags, c.flags_after);
        EXPECT_EQ(record.target, c.target_after);
        EXPECT_EQ(record.target_tags, c.tags_after);
        // The note stays as it was.
        EXPECT_EQ(file->revisions->at(0).revised_translation, c.suggestion);
    }
}

TEST(SuggestionAcceptance, NotesBeyondTheRecordsAndFilesWithoutNotes) {
    const auto project = new_project_file(PROJECT_REVISION, 2, 3);
    auto file = testing::make_tagged_file({{"First.", {}, 0}});
    CCommittedRows committed;
    // No notes have been set at this point, and the call has to cope with that before it looks for
    // any.
    EXPECT_FALSE(accept_all_suggestions(*file, *project, committed));
    file->revisions = std::make_unique<REVISION_MAP>();
    (*file->revisions)[5] = {"", "Fünf.", {}};
    // Key 5 lies beyond the single record, so the note is skipped rather than used as an index.
    EXPECT_FALSE(accept_all_suggestions(*file, *project, committed));
    EXPECT_TRUE(committed.rows.empty());
    EXPECT_FALSE(file->modified);
}

// The accepted translations reach the file's memory, as the translator's own commits do.
TEST(SuggestionAcceptance, AcceptedTranslationsAreRemembered) {
    const auto project = new_project_file(PROJECT_REVISION, 2, 3);
    auto file = testing::make_tagged_file({{"First one.", {}, 0}, {"Second one.", {}, 1}, {"Third one.", {}, 2}});
    file->revisions = std::make_unique<REVISION_MAP>();
    (*file->revisions)[0] = {"", "Erste eins.", {}};
    (*file->revisions)[2] = {"", "Dritte eins.", {}};
    CCommittedRows committed;
    ASSERT_TRUE(accept_all_suggestions(*file, *project, committed));
    EXPECT_EQ(committed.rows, (std::vector<int>{0, 2}));
    // Takes the rows gathered by the acceptance, here 0 and 2. Row 1 had no note, so nothing is
    // remembered for it.
    remember_committed_translations(*project, *file, committed.rows);
    EXPECT_EQ(remembered_target(*file, file->records[0].id), "Erste eins.");
    EXPECT_EQ(remembered_target(*file, file->records[1].id), std::nullopt);
    EXPECT_EQ(remembered_target(*file, file->records[2].id), "Dritte eins.");
}

}  // namespace
}  // namespace qelt
