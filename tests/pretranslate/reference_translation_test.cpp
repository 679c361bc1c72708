/*
 * Fills open units of one file from translated units with the same source, found under a chosen
 * item of the file tree. The tests write targets, flags and tags straight into the records, run
 * the fill with a file, a folder or the root as the chosen item, and read the records back. The
 * result tells whether a unit was filled, while modified is expected to be true in either case.
 * Text normalisation, which serves the looser matches, is tested by itself first.
 */
#include "pretranslate/reference_translation.h"

#include <gtest/gtest.h>

#include "project/data_file.h"
#include "project/lookup_test_support.h"

namespace qelt {
namespace {

// A unit with this flag is not used as a reference even when it has a target, as the "barred" case
// shows.
constexpr std::uint32_t NOT_A_REFERENCE = 0x04000000;

// Writes only the record and no memory pair, since the fill is tested on records. The flags are
// added to those already set.
void translate(CDataFile& file, std::size_t unit, std::string target, std::uint32_t flags = 0) {
    file.records[unit].target = std::move(target);
    file.records[unit].flags |= flags;
}

// The flag takes precedence over the text, so "=" does not tell whether the target is empty; a
// test that cares must check that separately.
std::vector<std::string> targets(const CDataFile& file) {
    std::vector<std::string> texts;
    for (const CTranslationRecord& record : file.records) {
        texts.push_back((record.flags & RECORD_TARGET_IS_SOURCE) != 0 ? "=" : record.target);
    }
    return texts;
}

TEST(ReferenceText, CollapsesWhiteSpaceAndFoldsWidths) {
    // A run of mixed white space becomes one space, also at the start and end, where it is not
    // trimmed. The split literal keeps "b" out of the hex escape before it, which would otherwise
    // read it as another digit.
    const std::pair<const char*, const char*> cases[] = {
        {"a  b", "a b"},
        {"a\tb", "a b"},
        {" a\u3000\u00a0b ", " a b "},
        {"ＡＢ１，", "AB1,"},
        {"\U0001F600x", "\U0001F600x"},
        {"a\xF8\x88\x80\x80\x80" "b", "a\xF8\x88\x80\x80\x80" "b"},  // a five-byte form is kept
        {"", ""},
    };
    for (const auto& [text, normalized] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(normalize_reference_text(text), normalized);
    }
}

// The members are initialised in order of declaration, so root must come first. Unit 1 of the
// reference has the same neighbours as unit 1 of the current file, "p" and "n"; its other "hello",
// unit 3, stands between "n" and "bye".
struct ReferenceFixture : ::testing::Test {
    CFolder root;
    CDataFile& current = testing::add_data_file(root, u"current", {"p", "hello", "n", "other", "bye"});
    CFolder& folder = testing::add_folder(root, u"refs");
    CDataFile& reference = testing::add_data_file(folder, u"ref", {"p", "hello", "n", "hello", "bye"});

    REFERENCE_TRANSLATE_OPTIONS options(CBaseFile* item) {
        REFERENCE_TRANSLATE_OPTIONS chosen;
        chosen.selected_item = item;
        return chosen;
    }
};

TEST_F(ReferenceFixture, NeighboursOutscoreTheSameFile) {
    translate(reference, 1, "with neighbours");
    translate(reference, 3, "without");
    translate(current, 3, "own file");
    // Makes the current file's translated unit a rival for unit 1: the source is the same, but it
    // stands between "n" and "bye".
    current.records[3].source = "hello";
    EXPECT_TRUE(run_reference_translation(current, options(&root)));
    // Unit 1: the reference with both neighbours (4) beats the current file's own unit (1).
    EXPECT_EQ(targets(current), (std::vector<std::string>{"", "with neighbours", "", "own file", ""}));
    EXPECT_TRUE(current.modified);
}

TEST_F(ReferenceFixture, TheSameFileWinsWhenNeighboursDoNotDecide) {
    translate(reference, 3, "elsewhere");
    // The copy becomes unit 5, after "bye" and with nothing behind it. Neither it nor unit 3 of
    // the reference shares a neighbour with unit 1, so being in the same file decides.
    current.records.push_back(current.records[1]);
    translate(current, 5, "same file");
    EXPECT_TRUE(run_reference_translation(current, options(&root)));
    EXPECT_EQ(current.records[1].target, "same file");
}

TEST_F(ReferenceFixture, UsableReferencesFollowTheOptions) {
    struct Case {
        const char* name;
        std::uint32_t flags;
        std::vector<TAG_CODE> tags;
        const char* target;
        bool confirmed_only;
        bool filled;
    };
    // RECORD_LOCKED is what counts as confirmed. Tags alone do not make a unit usable as a
    // reference.
    const Case cases[] = {
        {"translated", 0, {}, "t", false, true},
        {"unconfirmed with confirmed only", 0, {}, "t", true, false},
        {"confirmed with confirmed only", RECORD_LOCKED, {}, "t", true, true},
        {"barred", NOT_A_REFERENCE, {}, "t", false, false},
        {"tags without a target", 0, {1}, "", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh tree for each case keeps flags and targets of earlier cases out of the result.
        CFolder tree;
        CDataFile& open = testing::add_data_file(tree, u"o", {"hello"});
        CDataFile& from = testing::add_data_file(tree, u"f", {"hello"});
        from.records[0].target = c.target;
        from.records[0].flags = c.flags;
        from.records[0].target_tags = c.tags;
        REFERENCE_TRANSLATE_OPTIONS chosen = options(&from);
        chosen.confirmed_only = c.confirmed_only;
        EXPECT_EQ(run_reference_translation(open, chosen), c.filled);
        EXPECT_EQ(open.records[0].target, c.filled ? "t" : "");
        EXPECT_TRUE(open.modified);
    }
}

TEST_F(ReferenceFixture, UntranslatedUnitsOnlyAndStyleCodesOnRequest) {
    translate(reference, 1, "hi");
    reference.records[1].target_tags = {7, 8};
    current.records[0].target_tags = {1};  // tags without a target: not untranslated, not filled
    // Gives "p" a usable translation, so unit 0 stays empty because of its tags and not for want
    // of a match.
    reference.records[0].target = "pp";
    REFERENCE_TRANSLATE_OPTIONS chosen = options(&reference);
    EXPECT_TRUE(run_reference_translation(current, chosen));
    EXPECT_EQ(current.records[0].target, "");
    EXPECT_EQ(current.records[1].target_tags, (std::vector<TAG_CODE>{7, 8}));
    // Both must be emptied, as tags alone would keep the unit from being filled again.
    current.records[1].target.clear();
    current.records[1].target_tags.clear();
    chosen.use_style_codes = false;
    EXPECT_TRUE(run_reference_translation(current, chosen));
    EXPECT_EQ(current.records[1].target, "hi");
    EXPECT_TRUE(current.records[1].target_tags.empty());
}

TEST_F(ReferenceFixture, SameAsSourceReferenceGivesTheFlag) {
    reference.records[4].flags |= RECORD_TARGET_IS_SOURCE;
    EXPECT_TRUE(run_reference_translation(current, options(&reference)));
    EXPECT_EQ(targets(current).back(), "=");
    // The flag is taken over in place of a text, so the target itself stays empty.
    EXPECT_TRUE(current.records[4].target.empty());
}

TEST_F(ReferenceFixture, NormalisedMatchesOnlyForReferencesWhoseTextChanges) {
    CFolder tree;
    CDataFile& open = testing::add_data_file(tree, u"o", {"a  b", "c d"});
    // "c\td" normalises to "c d", which differs from its own text, so it is indexed in that form
    // and meets the second open unit.
    CDataFile& from = testing::add_data_file(tree, u"f", {"a b", "c\td"});
    translate(from, 0, "plain space");
    translate(from, 1, "tab");
    // "a  b" normalises to "a b", but the reference "a b" is already normal and not indexed.
    EXPECT_TRUE(run_reference_translation(open, options(&tree)));
    EXPECT_EQ(targets(open), (std::vector<std::string>{"", "tab"}));
    open.records[1].target.clear();
    REFERENCE_TRANSLATE_OPTIONS exact = options(&tree);
    // Without normalised matches the tab and the space differ, so nothing is filled.
    exact.exact_only = true;
    EXPECT_FALSE(run_reference_translation(open, exact));
    EXPECT_TRUE(open.modified);
}

TEST_F(ReferenceFixture, NothingChosenOrNothingUsableFillsNothing) {
    EXPECT_FALSE(run_reference_translation(current, options(nullptr)));
    // The folder holds only the reference file, in which no unit has been translated.
    EXPECT_FALSE(run_reference_translation(current, options(&folder)));
    EXPECT_EQ(targets(current), (std::vector<std::string>(5, "")));
    EXPECT_TRUE(current.modified);
}

}  // namespace
}  // namespace qelt
