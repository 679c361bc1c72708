#include "editor/term_insertion.h"

#include <gtest/gtest.h>

#include <string>

namespace qelt {
namespace {

TEST(TermInsertion, SpacesWhereTheNeighboursAskForThem) {
    struct Case {
        const char* text;
        char32_t before;
        char32_t after;
        const char* inserted;
    };
    const Case cases[] = {
        {"bank", U'a', U'b', " bank "},     // between letters on both sides
        {"bank", U'.', U',', " bank"},      // after a full stop; nothing before a comma
        {"bank", 0, 0, "bank"},             // an empty editor
        {"bank", U' ', U' ', "bank"},       // spaces are there already
        {"银行", U'a', U'b', "银行"},       // Chinese asks for no space
        {"bank", U'中', U'文', "bank"},
        {"3", U'x', U'4', " 3 "},
        {"", U'a', U'b', ""},
        {"a\xFF", U'a', U'b', " a\xFF"},    // a malformed end asks for nothing behind
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(spaced_insertion(c.text, c.before, c.after), c.inserted);
    }
}

TEST(TermInsertion, InsertedTermsLoseTheirNotes) {
    EXPECT_EQ(term_insertion_text(u"bank (note) [n.]"), "bank");
    EXPECT_EQ(term_insertion_text(u" 银行{口语} "), "银行");
    EXPECT_EQ(term_insertion_text(u"x"), "x");
}

}  // namespace
}  // namespace qelt
