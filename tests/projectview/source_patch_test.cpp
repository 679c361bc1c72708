/*
 * Checks how a unit's source text is corrected and later restored. An edit is trimmed and compared
 * with the current source, patch_source_text puts it into the record and sets
 * RECORD_SOURCE_PATCHED, and restore_source_text undoes it with the text that document_text_of
 * finds. store_patched_record then brings the file's memory in line, which gains a record only for
 * a translated unit. Most tests work on a fixture with a single record.
 */
#include "projectview/source_patch.h"

#include "project/data_file.h"
#include "project/project_file.h"
#include "../project/test_format_processor.h"

#include <gtest/gtest.h>

namespace qelt {
namespace {

// A document of one unit whose document text is "Document text.".
struct PATCH_FIXTURE {
    CProjectFile project;
    CDataFile file{u"doc"};

    PATCH_FIXTURE(std::string target, std::uint32_t flags) {
        // The document text is held by the processor as well as by the record, so it can still be
        // found after a patch has overwritten record.source.
        file.set_processor(testing::make_test_processor({"Document text."}, {}));
        CTranslationRecord& record = file.records.emplace_back();
        record.id = 1;
        record.source = "Document text.";
        record.target = std::move(target);
        record.flags = flags;
    }
    CTranslationRecord& record() { return file.records[0]; }
};

TEST(SourcePatch, PatchableUnits) {
    struct Case {
        const char* source;
        std::uint32_t flags;
        bool patchable;
    };
    // White space alone counts as no text, and a fixed source rules a patch out, but a lock does
    // not.
    const Case cases[] = {{"text", 0, true}, {" \t\r\n", 0, false}, {"", 0, false}, {"text", RECORD_SOURCE_FIXED, false},
                          {"text", RECORD_LOCKED, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        CTranslationRecord record;
        record.source = c.source;
        record.flags = c.flags;
        EXPECT_EQ(unit_patchable(record), c.patchable);
    }
}

TEST(SourcePatch, EditedTextIsTrimmedAndComparedWithTheCurrentSource) {
    struct Case {
        const char* edited;
        bool empty;
        std::optional<std::string> result;
    };
    const Case cases[] = {
        {" \t\r\n", true, std::nullopt},
        {"Current.", false, std::nullopt},
        {"  Current.\r\n", false, std::nullopt},
        {" New text. ", false, "New text."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edited);
        bool empty = false;
        // No result has two causes, and the flag tells them apart: " \t\r\n" trims to nothing and
        // sets it, while "  Current.\r\n" trims to the current source and leaves it false.
        EXPECT_EQ(edited_source(c.edited, "Current.", empty), c.result);
        EXPECT_EQ(empty, c.empty);
    }
}

TEST(SourcePatch, PatchKeepsASourceThatStoodAsTranslation) {
    PATCH_FIXTURE fixture("", RECORD_TARGET_IS_SOURCE);
    patch_source_text(fixture.record(), "Corrected.");
    EXPECT_EQ(fixture.record().source, "Corrected.");
    EXPECT_EQ(fixture.record().target, "Document text.");
    // The exact comparison shows that RECORD_TARGET_IS_SOURCE is gone: the old source is now
    // written out as the target, because the new source no longer equals it.
    EXPECT_EQ(fixture.record().flags, RECORD_SOURCE_PATCHED);
}

TEST(SourcePatch, RestoreAfterSeveralPatchesGivesTheDocumentText) {
    PATCH_FIXTURE fixture("", 0);
    EXPECT_EQ(document_text_of(fixture.file, 0), "Document text.");
    patch_source_text(fixture.record(), "First.");
    // The second patch starts from a source already patched, so keeping just the previous text
    // would bring back "First." instead of the document's text.
    patch_source_text(fixture.record(), "Second.");
    EXPECT_EQ(fixture.record().target, "");
    EXPECT_EQ(document_text_of(fixture.file, 0), "Document text.");
    restore_source_text(fixture.record(), document_text_of(fixture.file, 0));
    EXPECT_EQ(fixture.record().source, "Document text.");
    EXPECT_EQ(fixture.record().flags & RECORD_SOURCE_PATCHED, 0u);
}

TEST(SourcePatch, StoreFollowsOnlyTranslatedUnits) {
    struct Case {
        const char* target;
        std::size_t stored;
    };
    for (const Case& c : {Case{"译文", 1}, Case{"", 0}}) {
        SCOPED_TRACE(c.target);
        PATCH_FIXTURE fixture(c.target, 0);
        patch_source_text(fixture.record(), "Corrected text.");
        store_patched_record(fixture.project, fixture.file, 0);
        EXPECT_TRUE(fixture.file.modified);
        // Fatal, because the check below reads the first record of the memory.
        ASSERT_EQ(fixture.file.memory.records.size(), c.stored);
        if (c.stored) {
            EXPECT_EQ(fixture.file.memory.records[0].key, 1u);
        }
    }
}

}  // namespace
}  // namespace qelt
