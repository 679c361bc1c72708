/*
 * Checks clear_translations on documents built in memory, without any window, together with the
 * question and the need for a text that belong to its modes. document() fills both places a
 * translation lives in, the records and the sentence store, and stored() looks in the second, so
 * the tests can see that the two are cleared together. The returned number is compared with the
 * count of records that should change. The last test runs a reading thread against the same
 * shared_mutex that is handed to the clearing.
 */
#include "projectview/translation_clearing.h"

#include "project/data_file.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <shared_mutex>
#include <thread>

namespace qelt {
namespace {

CTranslationRecord clearing_unit(std::uint32_t id, std::string target, std::string note, std::uint32_t flags = 0) {
    CTranslationRecord record;
    record.id = id;
    record.source = "source " + std::to_string(id);
    record.target = std::move(target);
    record.note = std::move(note);
    record.flags = flags;
    return record;
}

// A document whose translated units are also in its sentence store, as the editor leaves them.
std::unique_ptr<CDataFile> document(std::vector<CTranslationRecord> records) {
    auto file = std::make_unique<CDataFile>(u"doc");
    file->records = std::move(records);
    // Untranslated units stay out of the store, so stored() is false for them before any clearing.
    for (const CTranslationRecord& record : file->records)
        if (!record.target.empty()) file->memory.add_record(record.id, record.source, record.target, record.note);
    return file;
}

bool stored(const CDataFile& file, std::uint32_t id) {
    for (const auto& record : file.memory.records)
        if (record.key == id) return true;
    return false;
}

TEST(TranslationClearing, NotesChooseTheRecords) {
    struct Case {
        const char* what;
        CLEAR_MODE mode;
        const char* text;
        CTranslationRecord record;
        bool cleared;
    };
    // The paired rows differ in the one thing under test: 审校完 contains the text but does not end
    // with it, and mt differs from MT in case. The last row has neither target nor note; its flag
    // alone makes it count as cleared, while an untranslated unit with just a note is left.
    const Case cases[] = {
        {"starts with, same case", CLEAR_MODE::starts_with, "MT", clearing_unit(1, "t", "MT engine"), true},
        {"starts with, other case", CLEAR_MODE::starts_with, "MT", clearing_unit(1, "t", "mt engine"), false},
        {"ends with", CLEAR_MODE::ends_with, "审校", clearing_unit(1, "t", "需要审校"), true},
        {"ends with, elsewhere", CLEAR_MODE::ends_with, "审校", clearing_unit(1, "t", "审校完"), false},
        {"contains", CLEAR_MODE::contains, "fix", clearing_unit(1, "t", "to fix later"), true},
        {"contains, absent", CLEAR_MODE::contains, "fix", clearing_unit(1, "t", "done"), false},
        {"empty note", CLEAR_MODE::empty_note, "", clearing_unit(1, "t", ""), true},
        {"empty note, a note", CLEAR_MODE::empty_note, "", clearing_unit(1, "t", "x"), false},
        {"all", CLEAR_MODE::all, "", clearing_unit(1, "t", "anything"), true},
        {"locked unit keeps its translation", CLEAR_MODE::all, "", clearing_unit(1, "t", "MT", RECORD_LOCKED), false},
        {"untranslated unit keeps its note", CLEAR_MODE::starts_with, "MT", clearing_unit(1, "", "MT"), false},
        {"a lone source-as-translation flag", CLEAR_MODE::empty_note, "",
         clearing_unit(1, "", "", RECORD_TARGET_IS_SOURCE), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto document_of_case = document({c.record});
        CDataFile& file = *document_of_case;
        std::shared_mutex lock;
        EXPECT_EQ(clear_translations(file, c.mode, c.text, lock), c.cleared ? 1u : 0u);
        const CTranslationRecord& after = file.records[0];
        if (!c.cleared) {
            // Compares the whole record, so a unit that is passed over must keep its flags and
            // codes too, not just its target.
            EXPECT_EQ(after, c.record);
            continue;
        }
        EXPECT_EQ(after.target, "");
        EXPECT_EQ(after.note, "");
        EXPECT_EQ(after.flags & RECORD_TARGET_IS_SOURCE, 0u);
        EXPECT_FALSE(stored(file, after.id));
    }
}

TEST(TranslationClearing, ClearsCodesFlagsAndStoreOfEveryChosenRecord) {
    CTranslationRecord coded = clearing_unit(2, "", "MT");
    // No target text, but a code in the target: that is enough to count as a translation, so
    // records 1 and 2 make up the expected 2.
    coded.target_tags.push_back(TAG_CODE{});
    const auto made = document({clearing_unit(1, "one", "MT 1", RECORD_CLEARED_WITH_TRANSLATION | 0x20), coded,
                                clearing_unit(3, "three", "human")});
    CDataFile& file = *made;
    std::shared_mutex lock;
    EXPECT_EQ(clear_translations(file, CLEAR_MODE::starts_with, "MT", lock), 2u);
    // The flags are masked, not set to zero: 0x20 was set beside the cleared bits and has to
    // survive.
    EXPECT_EQ(file.records[0].flags, 0x20u);
    EXPECT_TRUE(file.records[1].target_tags.empty());
    EXPECT_EQ(file.records[2].target, "three");
    EXPECT_FALSE(stored(file, 1));
    EXPECT_TRUE(stored(file, 3));
}

TEST(TranslationClearing, QuestionsNameTheText) {
    struct Case {
        CLEAR_MODE mode;
        const char* question;
    };
    const Case cases[] = {
        {CLEAR_MODE::starts_with, "确认清除备注以MT开头的译文?"},
        {CLEAR_MODE::ends_with, "确认清除备注以MT结尾的译文?"},
        {CLEAR_MODE::contains, "确认清除备注包含MT的译文?"},
        {CLEAR_MODE::empty_note, "确认清除备注为空的译文?"},
        {CLEAR_MODE::all, "确认清除所有译文?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.question);
        EXPECT_EQ(clear_confirmation(c.mode, "MT"), c.question);
        // Relies on the order of the enumerators: the modes that use a text come up to contains,
        // with empty_note and all after it.
        EXPECT_EQ(clear_mode_needs_text(c.mode), c.mode <= CLEAR_MODE::contains);
    }
}

// A lookup reads the document's store under the shared lock while the clearing runs; the
// clearing must take the lock exclusively (the thread sanitizer build reports it otherwise).
TEST(TranslationClearing, StoreChangesUnderTheLockWhileALookupReads) {
    std::vector<CTranslationRecord> records;
    for (std::uint32_t id = 1; id <= 2000; ++id)
        records.push_back(clearing_unit(id, "target " + std::to_string(id), "MT"));
    const auto made = document(std::move(records));
    CDataFile& file = *made;
    std::shared_mutex lock;
    std::atomic<bool> reading{true};
    std::atomic<bool> started{false};
    std::thread lookup([&] {
        std::size_t seen = 0;
        while (reading) {
            const std::shared_lock shared(lock);
            // Set while the shared lock is held, so a clearing that locks exclusively has to wait
            // for this first pass over the full store; that is what makes seen greater than 0
            // below.
            started = true;
            for (const auto& record : file.memory.records) seen += record.source.size();
        }
        EXPECT_GT(seen, 0u);
    });
    while (!started) std::this_thread::yield();
    // An ASSERT could return here with the thread still joinable, and its destructor would then
    // end the program.
    EXPECT_EQ(clear_translations(file, CLEAR_MODE::all, "", lock), 2000u);
    reading = false;
    // Joined before the store is read again, as the check below takes no lock.
    lookup.join();
    EXPECT_TRUE(file.memory.records.empty());
}

}  // namespace
}  // namespace qelt
