/*
 * Checks how CSentenceCommit stores typed translations and notes in the records of a small file
 * built in memory. A commit is expected to put the typed content through the project's rules,
 * compare the outcome with the record, and only on a difference write it, mark the file modified
 * and tell the observer. The tests therefore look at the return value, the record, the modified
 * flag and the recorded events together. The display functions close the circle: what was stored
 * has to show in the cell and the reloaded editor, and committing that display again must change
 * nothing.
 */
#include "editor/sentence_commit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/tag_display.h"
#include "editor/tagged_test_processor.h"
#include "project/data_file.h"
#include "project/project_file.h"
#include "textcore/case_mapping.h"
#include "text/language_support.h"

namespace qelt {
namespace {

// Offsets count bytes of the text, so bold_at(0) and bold_end_at(5) enclose "Hello".
constexpr TAG_CODE bold_at(std::uint32_t offset) { return tag_with_offset(TAG_BOLD, offset); }
constexpr TAG_CODE bold_end_at(std::uint32_t offset) { return tag_with_offset(TAG_BOLD | TAG_CLOSING_BIT, offset); }

class CRecordingObserver final : public CSentenceCommitObserver {
public:
    void record_changed(CTranslationRecord& /*record*/, int row, int part) override {
        events.push_back("record " + std::to_string(row) + " " + std::to_string(part));
    }
    void file_changed(CDataFile& /*file*/, int row, int kind) override {
        events.push_back("file " + std::to_string(row) + " " + std::to_string(kind));
    }
    std::vector<std::string> events;
};

// Three units: two in one paragraph, the first with a bold word and a code the editor never
// shows (no top bit), and a last unit in a paragraph of its own.
std::unique_ptr<CDataFile> three_units() {
    // The last number is the paragraph: 0, 0, 1. Unit 0 alone is followed by a unit of its own
    // paragraph, which the trailing space rule depends on.
    return testing::make_tagged_file({
        {"Hello world.", {bold_at(0), 0x00000003u, bold_end_at(5)}, 0},
        {"Second one.", {}, 0},
        {"Last.", {}, 1},
    });
}

// A stored target reports part 2 of the record and then the file, in this order; a stored note
// reports only part 3 of the record.
const std::vector<std::string> stored_events(int row) {
    return {"record " + std::to_string(row) + " 2", "file " + std::to_string(row) + " 1"};
}

// A target equal to the source in text, tags and tag order is not copied: RECORD_TARGET_IS_SOURCE
// is set and the target stays empty. With RECORD_SOURCE_PATCHED the text is stored in full
// instead, and a differing translation clears the first flag.
TEST(SentenceCommit, TargetRules) {
    constexpr std::uint16_t chinese = 1, english = 2, japanese = 4;
    struct Case {
        const char* name;
        int row;
        std::uint32_t flags;
        std::string stored;  // the record's target before the commit
        std::uint32_t options;
        std::uint16_t target_language;
        TARGET_CONTENT typed;
        bool changed;
        std::uint32_t flags_after;
        TARGET_CONTENT stored_after;
    };
    // Lacks the code 3 that unit 0 holds and still counts as the source, so the comparison has to
    // pass over codes the editor does not show.
    const TARGET_CONTENT source_with_tags{"Hello world.", {bold_at(0), bold_end_at(5)}};
    // Unit 0 gets a space after its text, "Hallo." becoming "Hallo. ", unless the text ends in a
    // space or line feed, the target is Chinese or Japanese, or the option forbids it.
    // Capitalising comes before the comparison: "zuletzt." over a stored "Zuletzt." is no change.
    // "änderung" becomes "Änderung", two bytes for two, but "ıstanbul" stays, since its capital is
    // one byte shorter.
    const Case cases[] = {
        {"the source with its tags", 0, 0, "", 0, english, source_with_tags, true, RECORD_TARGET_IS_SOURCE, {}},
        {"the source again", 0, RECORD_TARGET_IS_SOURCE, "", 0, english, source_with_tags, false,
         RECORD_TARGET_IS_SOURCE, {}},
        {"the source without its tags", 0, 0, "", 0, english, {"Hello world.", {}}, true, 0, {"Hello world. ", {}}},
        {"the source with its tags in another order", 0, 0, "", 0, english,
         {"Hello world.", {bold_end_at(5), bold_at(0)}}, true, 0, {"Hello world. ", {bold_end_at(5), bold_at(0)}}},
        {"the source of a patched unit", 0, RECORD_SOURCE_PATCHED, "", 0, english, source_with_tags, true,
         RECORD_SOURCE_PATCHED, {"Hello world. ", source_with_tags.tags}},
        {"a translation replaces the source", 0, RECORD_TARGET_IS_SOURCE, "", 0, english, {"Hallo.", {}}, true, 0,
         {"Hallo. ", {}}},
        {"a unit followed in its paragraph", 0, 0, "", 0, english, {"Hallo Welt.", {bold_at(0)}}, true, 0,
         {"Hallo Welt. ", {bold_at(0)}}},
        {"already ends in a space", 0, 0, "", 0, english, {"Hallo Welt. ", {}}, true, 0, {"Hallo Welt. ", {}}},
        {"already ends in a line feed", 0, 0, "", 0, english, {"Hallo Welt.\n", {}}, true, 0, {"Hallo Welt.\n", {}}},
        {"next unit in another paragraph", 1, 0, "", 0, english, {"Zweite.", {}}, true, 0, {"Zweite.", {}}},
        {"the last unit", 2, 0, "", 0, english, {"Zuletzt.", {}}, true, 0, {"Zuletzt.", {}}},
        {"filling switched off", 0, 0, "", PROJECT_NO_TRAILING_SPACE, english, {"Hallo.", {}}, true, 0,
         {"Hallo.", {}}},
        {"a Chinese target", 0, 0, "", 0, chinese, {"你好。", {}}, true, 0, {"你好。", {}}},
        {"a Japanese target", 0, 0, "", 0, japanese, {"こんにちは。", {}}, true, 0, {"こんにちは。", {}}},
        {"capitalised", 2, 0, "", PROJECT_CAPITALIZE_TRANSLATION, english, {"zuletzt.", {}}, true, 0,
         {"Zuletzt.", {}}},
        {"capitalised, two bytes each", 2, 0, "", PROJECT_CAPITALIZE_TRANSLATION, english, {"änderung", {}}, true, 0,
         {"Änderung", {}}},
        {"upper case one byte shorter", 2, 0, "", PROJECT_CAPITALIZE_TRANSLATION, english, {"ıstanbul", {}}, true, 0,
         {"ıstanbul", {}}},
        {"first character no letter", 2, 0, "", PROJECT_CAPITALIZE_TRANSLATION, english, {"1 zuletzt", {}}, true, 0,
         {"1 zuletzt", {}}},
        {"capitalising off", 2, 0, "", 0, english, {"zuletzt.", {}}, true, 0, {"zuletzt.", {}}},
        {"capitalised into the stored text", 2, 0, "Zuletzt.", PROJECT_CAPITALIZE_TRANSLATION, english,
         {"zuletzt.", {}}, false, 0, {"Zuletzt.", {}}},
        {"unchanged translation", 1, 0, "Zweite.", 0, english, {"Zweite.", {}}, false, 0, {"Zweite.", {}}},
        {"emptied translation", 1, 0, "Zweite.", 0, english, {"", {}}, true, 0, {"", {}}},
        {"braces typed as text", 2, 0, "", 0, english, {"{b}Zuletzt.", {}}, true, 0, {"{b}Zuletzt.", {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Project and file are made anew for each case, as a commit leaves flags and text behind.
        auto project = new_project_file(PROJECT_TRANSLATION, chinese, c.target_language);
        project->options = c.options;
        project->target_language_support = get_language_support(c.target_language);
        auto file = three_units();
        CTranslationRecord& record = file->records[static_cast<std::size_t>(c.row)];
        record.flags = c.flags;
        record.target = c.stored;
        CRecordingObserver observer;
        CSentenceCommit commit(*file, *project, observer);

        EXPECT_EQ(commit.commit_target(c.row, c.typed), c.changed);
        EXPECT_EQ(record.flags, c.flags_after);
        EXPECT_EQ(record.target, c.stored_after.text);
        EXPECT_EQ(record.target_tags, c.stored_after.tags);
        EXPECT_EQ(file->modified, c.changed);
        EXPECT_EQ(observer.events, c.changed ? stored_events(c.row) : std::vector<std::string>{});
    }
}

TEST(SentenceCommit, TheSourceStoredOnceShowsInTheTargetCell) {
    auto project = new_project_file(PROJECT_TRANSLATION, 2, 1);
    project->target_language_support = get_language_support(1);
    auto file = three_units();
    CRecordingObserver observer;
    CSentenceCommit commit(*file, *project, observer);
    const TARGET_CONTENT typed{"Hello world.", {bold_at(0), bold_end_at(5)}};

    ASSERT_TRUE(commit.commit_target(0, typed));
    const CTranslationRecord& record = file->records[0];
    // The record's own target is empty here, so the cell has to take its text from the source.
    ASSERT_NE(sentence_cell_value(&record, SENTENCE_COLUMN_TARGET), std::nullopt);
    EXPECT_EQ(*sentence_cell_value(&record, SENTENCE_COLUMN_TARGET), "Hello world.");
    EXPECT_EQ(*sentence_cell_value(&record, SENTENCE_COLUMN_SOURCE), "Hello world.");

    file->modified = false;
    observer.events.clear();
    EXPECT_FALSE(commit.commit_target(0, typed));
    EXPECT_FALSE(file->modified);
    EXPECT_TRUE(observer.events.empty());
}

TEST(SentenceCommit, CapitalisingKeepsTheByteLength) {
    // The dotless i has an upper-case form of another UTF-8 length.
    ASSERT_EQ(to_upper_char(0x0131), u'I');
    // Each is left alone for its own reason: a capital of another length, a capital already there,
    // no text, and a UTF-8 sequence cut off after its first byte. The loop copies, because the
    // function edits in place.
    for (std::string kept : {"ıx", "Ab", "", "\xC3"}) {
        const std::string before = kept;
        EXPECT_FALSE(capitalize_first_letter(kept));
        EXPECT_EQ(kept, before);
    }
    std::string text = "ω and more";
    EXPECT_TRUE(capitalize_first_letter(text));
    EXPECT_EQ(text, "Ω and more");
}

TEST(SentenceCommit, TheReloadedEditorShowsWhatWasStored) {
    auto project = new_project_file(PROJECT_TRANSLATION, 1, 2);
    project->options = PROJECT_CAPITALIZE_TRANSLATION;
    project->target_language_support = get_language_support(2);
    auto file = three_units();
    CRecordingObserver observer;
    CSentenceCommit commit(*file, *project, observer);
    struct Case {
        const char* name;
        const char* typed;  // tag-styled ranges in brackets
        bool changed;
        const char* shown;
    };
    // The cases share one record and build on each other, so their order counts: the second
    // commits again what the first left. In the third, "hallo Welt." is stored as "Hallo Welt. ",
    // with capital and trailing space. In the last, {b} stands outside the brackets and is plain
    // text, so the text begins with a brace and gets no capital.
    const Case cases[] = {
        {"the source with its tags", "[{b}]Hello[{/b}] world.", true, "{b}Hello{/b} world."},
        {"the same again", "[{b}]Hello[{/b}] world.", false, "{b}Hello{/b} world."},
        {"a translation", "[{b}]hallo[{/b}] Welt.", true, "{b}Hallo{/b} Welt. "},
        {"the shown translation", "[{b}]Hallo[{/b}] Welt. ", false, "{b}Hallo{/b} Welt. "},
        {"braces as text", "{b}hallo", true, "{b}hallo "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(commit.commit_target(0, get_text_and_tags(testing::marked_text(c.typed))), c.changed);
        std::string shown;
        std::vector<TAG_SPAN> spans;
        ASSERT_TRUE(build_target_display_text(*file, 0, shown, spans));
        EXPECT_EQ(shown, c.shown);
        // Committing what the reloaded editor shows changes nothing.
        EXPECT_FALSE(commit.commit_target(0, get_text_and_tags(styled_display_text(shown, spans))));
    }
    std::string shown;
    std::vector<TAG_SPAN> spans;
    // Row 3 is one past the last unit.
    EXPECT_FALSE(build_target_display_text(*file, 3, shown, spans));
}

TEST(SentenceCommit, CellValuesAndRowNumbers) {
    CTranslationRecord record;
    record.source = "Source.";
    record.target = "Ziel.";
    record.note = "Note";
    EXPECT_EQ(*sentence_cell_value(&record, SENTENCE_COLUMN_SOURCE), "Source.");
    EXPECT_EQ(*sentence_cell_value(&record, SENTENCE_COLUMN_TARGET), "Ziel.");
    EXPECT_EQ(*sentence_cell_value(&record, SENTENCE_COLUMN_NOTE), "Note");
    // The number column has no value in the record; its text comes from sentence_row_number(),
    // which adds one to the zero-based row and puts no separator into 12000.
    EXPECT_EQ(sentence_cell_value(&record, SENTENCE_COLUMN_NUMBER), std::nullopt);
    EXPECT_EQ(sentence_cell_value(nullptr, SENTENCE_COLUMN_SOURCE), std::nullopt);
    EXPECT_EQ(sentence_row_number(0), u"1");
    EXPECT_EQ(sentence_row_number(11999), u"12000");
}

// The stored note equals the typed one in every case, and no file event follows, unlike for a
// target.
TEST(SentenceCommit, NoteRules) {
    struct Case {
        const char* name;
        std::string stored;
        std::string typed;
        bool changed;
    };
    const Case cases[] = {
        {"unchanged", "Check the term.", "Check the term.", false},
        {"unchanged and empty", "", "", false},
        {"changed", "Check the term.", "Checked.", true},
        {"longer", "Check", "Check the term.", true},
        {"emptied", "Check the term.", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto project = new_project_file(PROJECT_TRANSLATION, 2, 1);
        auto file = three_units();
        file->records[1].note = c.stored;
        CRecordingObserver observer;
        CSentenceCommit commit(*file, *project, observer);

        EXPECT_EQ(commit.commit_note(1, c.typed), c.changed);
        EXPECT_EQ(file->records[1].note, c.typed);
        EXPECT_EQ(file->modified, c.changed);
        EXPECT_EQ(observer.events, c.changed ? std::vector<std::string>{"record 1 3"} : std::vector<std::string>{});
    }
}

TEST(SentenceCommit, ARowWithoutARecordCommitsNothing) {
    auto project = new_project_file(PROJECT_TRANSLATION, 2, 1);
    auto file = three_units();
    CRecordingObserver observer;
    CSentenceCommit commit(*file, *project, observer);
    // Row 3 is one past the last record and -1 lies before the first; both must be turned away
    // without touching a record.
    EXPECT_FALSE(commit.commit_target(3, {"Text.", {}}));
    EXPECT_FALSE(commit.commit_target(-1, {"Text.", {}}));
    EXPECT_FALSE(commit.commit_note(3, "Note"));
    EXPECT_FALSE(file->modified);
    EXPECT_TRUE(observer.events.empty());
}

TEST(SentenceCommit, EmptiedEditorsAreStoredAndUnreadableOnesRefused) {
    auto project = new_project_file(PROJECT_TRANSLATION, 2, 1);
    project->target_language_support = get_language_support(1);
    auto file = three_units();
    file->records[1].target = "第二句。";
    file->records[1].note = "Note";
    CRecordingObserver observer;
    CSentenceCommit commit(*file, *project, observer);
    // Starts as true so that the first refusal proves that commit_cell() sets it.
    bool changed = true;

    // No value means that the editor could not be read: the error comes back and the record keeps
    // its text. An empty TARGET_CONTENT is a different thing, an editor that was emptied, and is
    // stored.
    EXPECT_EQ(commit.commit_cell(1, SENTENCE_COLUMN_TARGET, std::nullopt, changed), EDITOR_READ_ERROR);
    EXPECT_FALSE(changed);
    EXPECT_EQ(commit.commit_cell(1, SENTENCE_COLUMN_NOTE, std::nullopt, changed), EDITOR_READ_ERROR);
    EXPECT_FALSE(changed);
    EXPECT_EQ(file->records[1].target, "第二句。");
    EXPECT_EQ(file->records[1].note, "Note");
    EXPECT_TRUE(observer.events.empty());

    // An empty string returned means no error.
    EXPECT_EQ(commit.commit_cell(1, SENTENCE_COLUMN_TARGET, TARGET_CONTENT{}, changed), "");
    EXPECT_TRUE(changed);
    EXPECT_EQ(file->records[1].target, "");
    EXPECT_EQ(commit.commit_cell(1, SENTENCE_COLUMN_NOTE, TARGET_CONTENT{}, changed), "");
    EXPECT_TRUE(changed);
    EXPECT_EQ(file->records[1].note, "");
    EXPECT_EQ(observer.events, (std::vector<std::string>{"record 1 2", "file 1 1", "record 1 3"}));

    // The source column takes no edits: the call reports no error, yet nothing is stored and
    // changed is false.
    EXPECT_EQ(commit.commit_cell(1, SENTENCE_COLUMN_SOURCE, TARGET_CONTENT{"Changed.", {}}, changed), "");
    EXPECT_FALSE(changed);
    EXPECT_EQ(file->records[1].source, "Second one.");
}

}  // namespace
}  // namespace qelt
