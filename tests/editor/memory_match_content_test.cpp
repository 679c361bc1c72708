/*
 * Checks which text and codes memory_match_content gives for a chosen match. An exact match from
 * the file's own memory is followed by its key to the record in the file, and the text comes from
 * there; the codes come along when the project option asks for them and the edited row has the
 * same source codes. The other matches give their own target, with half-width punctuation
 * converted unless an option prevents it, and a similar one may be adapted to the edited source.
 * The last part turns the resulting codes into display markers.
 */
#include "editor/memory_match_content.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/tag_display.h"
#include "editor/tagged_test_processor.h"
#include "project/project_file.h"

namespace qelt {
namespace {

// Kind and offset share one value through OR, so the offset must fit in the bits the kind leaves
// free.
constexpr TAG_CODE at(TAG_CODE code, std::uint32_t offset) { return code | offset; }
constexpr TAG_CODE closing(TAG_CODE kind) { return kind | TAG_CLOSING_BIT; }

TEST(MemoryMatchContent, CodesOnlyFromAProjectUnitWithTheSameSourceCodesAndSimilarMatchesAdapted) {
    const std::vector<TAG_CODE> bold = {at(TAG_BOLD, 0), at(closing(TAG_BOLD), 4)};
    const std::vector<TAG_CODE> with_field = {at(TAG_BOLD, 0), at(closing(TAG_BOLD), 4), at(TAG_FIELD, 5)};
    // Row 0 translated with codes; row 1 is being edited (same codes); row 2 has other codes.
    // Row 3 differs from a stored pair only in a number.
    auto file = testing::make_tagged_file({{"Bank opens?", with_field, 0}, {"Bank opens?", with_field, 0},
                                           {"Bank opens?", bold, 0}, {"Invoice 5678 is due", {}, 1}});
    file->records[0].target = "银行开门?";
    // Offsets count UTF-8 bytes. Each of these characters takes three, so 6 closes the bold after
    // two characters and 12 puts the field just before the question mark.
    file->records[0].target_tags = {at(TAG_BOLD, 0), at(closing(TAG_BOLD), 6), at(TAG_FIELD, 12)};
    const STORE_DESCRIPTOR own{STORE_FILE_MEMORY, file.get()};
    const STORE_DESCRIPTOR memory{STORE_PROJECT_MEMORY, nullptr};

    CReferenceSentenceRecord exact;
    exact.similarity = 1.0;
    exact.store = &own;
    exact.key = file->records[0].id;
    // Appears in none of the expected texts: when the key leads to a record in the file, that
    // record's target is used instead.
    exact.target = "stored in the memory";
    // Still has row 0's key, but with a similarity below 1 its own target is what comes out.
    CReferenceSentenceRecord fuzzy = exact;
    fuzzy.similarity = 0.9;
    fuzzy.target = "银行开门?!";
    CReferenceSentenceRecord gone = exact;
    gone.key = 99;
    gone.target = "来自记忆库!";
    CReferenceSentenceRecord plain = exact;
    // The key is still row 0's id, yet with this store it is not looked up in the file.
    plain.store = &memory;
    plain.target = "记忆库?";
    // Adapting carries the number that differs between the two sources into the target, so 1234
    // becomes 5678. It takes the project option, the caller's request, a similarity below 1 and
    // sources that allow it; the cases below remove one of these at a time.
    CReferenceSentenceRecord similar = plain;
    similar.similarity = 0.9;
    similar.source = "Invoice 1234 is due";
    similar.target = "Rechnung 1234 ist fällig";
    CReferenceSentenceRecord exact_similar = similar;
    exact_similar.similarity = 1.0;

    struct Case {
        const char* name;
        std::uint32_t options;
        const CReferenceSentenceRecord* match;
        int row;
        std::string text;
        std::vector<TAG_CODE> codes;
        bool replace = false;
    };
    constexpr std::uint32_t replacing = PROJECT_AUTO_REPLACE_SIMILAR;
    const Case cases[] = {
        {"exact, codes kept, same source codes", PROJECT_USE_REFERENCE_CODES, &exact, 1, "银行开门?",
         file->records[0].target_tags},
        {"exact, codes not kept", 0, &exact, 1, "银行开门?", {}},
        {"exact, other source codes", PROJECT_USE_REFERENCE_CODES, &exact, 2, "银行开门?", {}},
        {"fuzzy: the match's own text, converted", PROJECT_USE_REFERENCE_CODES, &fuzzy, 1, "银行开门\uFF1F\uFF01", {}},
        {"fuzzy, conversion switched off", PROJECT_NO_HALF_WIDTH_CONVERSION, &fuzzy, 1, "银行开门?!", {}},
        {"the unit no longer exists", PROJECT_USE_REFERENCE_CODES, &gone, 1, "来自记忆库\uFF01", {}},
        {"from a memory", PROJECT_USE_REFERENCE_CODES, &plain, 1, "记忆库\uFF1F", {}},
        {"no unit being edited", PROJECT_USE_REFERENCE_CODES, &exact, -1, "银行开门?", {}},
        {"similar, replaced for the unit's source", replacing, &similar, 3, "Rechnung 5678 ist fällig", {}, true},
        {"similar, replacement not asked", replacing, &similar, 3, "Rechnung 1234 ist fällig", {}, false},
        {"similar, replacement switched off", 0, &similar, 3, "Rechnung 1234 ist fällig", {}, true},
        {"exact matches are never replaced", replacing, &exact_similar, 3, "Rechnung 1234 ist fällig", {}, true},
        {"a similar match that does not adapt", replacing, &fuzzy, 1, "银行开门\uFF1F\uFF01", {}, true},
    };
    auto project = new_project_file(PROJECT_TRANSLATION, 2, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Assigned, not added to, so no option carries over from the case before.
        project->options = c.options;
        const MATCH_CONTENT content = memory_match_content(*project, file.get(), c.row, *c.match, c.replace);
        EXPECT_EQ(content.text, c.text);
        EXPECT_EQ(content.codes, c.codes);
    }

    // The codes show as markers styled 17 for formatting and 18 for elements.
    project->options = PROJECT_USE_REFERENCE_CODES;
    const MATCH_CONTENT content = memory_match_content(*project, file.get(), 1, exact, true);
    std::vector<TAG_SPAN> spans;
    EXPECT_EQ(build_tagged_display_text(content.text, content.codes, TAG_LEVEL_ALL, spans), "{b}银行{/b}开门{fld:0}?");
    // Codes at 0, 6 and 12 give one span each: bold opening, bold closing, then the field, which
    // is why the element style is looked for in the third.
    ASSERT_EQ(spans.size(), 3u);
    EXPECT_EQ(tag_style(spans[0].code), STYLE_FORMATTING_TAG);
    EXPECT_EQ(tag_style(spans[2].code), STYLE_ELEMENT_TAG);
}

}  // namespace
}  // namespace qelt
