/*
 * Covers the text form of small records, one name=value line per field, and the splitting of text
 * at a character. A list of KEY_VALUE_FIELD pairs names with pointers to strings:
 * join_key_value_lines reads through the pointers, and parse_key_value_lines writes through them.
 * Joining returns an error text, empty on success, whereas parsing is tolerant and reports
 * nothing.
 */
#include "base/key_value_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qelt {
namespace {

// The group binding of a project: three fields in a fixed order.
struct Binding {
    // Non-empty defaults make it visible that parsing clears a field whose line is absent.
    std::string server = "old server";
    std::string group = "old group";
    std::string member = "old member";

    // The pointers lead into this object, so the list must not be used after the Binding is gone.
    // Its order is the order of the joined lines.
    std::vector<KEY_VALUE_FIELD> fields() {
        return {{"server_address", &server}, {"group_name", &group}, {"member", &member}};
    }
};

TEST(KeyValueLinesTest, Join) {
    struct Case {
        const char* name;
        Binding binding;
        std::string text;
    };
    const Case cases[] = {
        {"all fields", {"10.0.0.1:9001", "组", "li"}, "server_address=10.0.0.1:9001\ngroup_name=组\nmember=li"},
        {"empty fields leave no line", {"", "g", ""}, "group_name=g"},
        {"all empty", {"", "", ""}, ""},
        {"equals sign in a value", {"a=b", "", ""}, "server_address=a=b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy, because the cases are const and fields() hands out writable pointers.
        Binding binding = c.binding;
        // Old content that must be replaced, not appended to, even when all fields are empty and
        // the result is an empty text.
        std::string text = "stale";
        EXPECT_EQ(join_key_value_lines(text, binding.fields()), "");
        EXPECT_EQ(text, c.text);
    }
}

// A value with a line break could plant a line of its own (another server address, say).
TEST(KeyValueLinesTest, JoinRefusesWhatWouldPlantLines) {
    struct Case {
        const char* name;
        std::vector<KEY_VALUE_FIELD> fields;
    };
    std::string planted = "mine\nserver_address=evil.example:1";
    std::string carriage = "mine\rserver_address=evil";
    std::string plain = "x";
    const Case cases[] = {
        {"line feed in a value", {{"group_name", &planted}}},
        {"carriage return in a value", {{"group_name", &carriage}}},
        {"equals sign in a name", {{"a=b", &plain}}},
        {"line break in a name", {{"a\nb", &plain}}},
        {"empty name", {{"", &plain}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A refusal must leave the target as it was, so a caller never sees half-joined text.
        std::string text = "unchanged";
        EXPECT_NE(join_key_value_lines(text, c.fields), "");
        EXPECT_EQ(text, "unchanged");
    }
}

TEST(KeyValueLinesTest, Parse) {
    struct Case {
        const char* name;
        std::string text;
        Binding expected;
    };
    // Names and values are trimmed, including the carriage return of a CRLF line and the
    // ideographic space E3 80 80, and a line is cut at its first sign: group_name=a=b=c gives
    // a=b=c. The first line with a non-empty value wins, so an empty one does not block a later
    // line.
    const Case cases[] = {
        {"blanks around the sign", "server_address \t=  1 \r\nmember=m", {"1", "", "m"}},
        {"sign alone clears", "server_address=\ngroup_name=g", {"", "g", ""}},
        {"value keeps later signs", "group_name=a=b=c", {"", "a=b=c", ""}},
        {"first line wins", "member=first\nmember=second", {"", "", "first"}},
        {"empty value does not hide a later line", "member=  \nmember=second", {"", "", "second"}},
        {"no sign, empty name, unknown name", "member\n=x\nother=y\n\n", {"", "", ""}},
        {"unicode spaces around lines", "\xE3\x80\x80group_name=g\xE3\x80\x80", {"", "g", ""}},
        {"empty text clears every field", "", {"", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Binding binding;
        parse_key_value_lines(c.text, binding.fields());
        EXPECT_EQ(binding.server, c.expected.server);
        EXPECT_EQ(binding.group, c.expected.group);
        EXPECT_EQ(binding.member, c.expected.member);
    }
}

TEST(KeyValueLinesTest, JoinedTextParsesBack) {
    // Signs and blanks inside a value survive the round trip. Blanks at its ends would not, since
    // parsing trims them.
    Binding written{"host:9001", "翻译组 一", "li = wang"};
    std::string text;
    ASSERT_EQ(join_key_value_lines(text, written.fields()), "");
    Binding read;
    parse_key_value_lines(text, read.fields());
    EXPECT_EQ(read.server, written.server);
    EXPECT_EQ(read.group, written.group);
    EXPECT_EQ(read.member, written.member);
}

TEST(KeyValueLinesTest, SplitByChar) {
    struct Case {
        std::string text;
        char separator;
        std::vector<std::string> pieces;
    };
    // The number of pieces is one more than the number of separators, so a single blank gives two
    // empty pieces. Empty text is the exception and gives none.
    const Case cases[] = {
        {"ok ready", ' ', {"ok", "ready"}},
        {"ok  ready", ' ', {"ok", "", "ready"}},
        {"ok ", ' ', {"ok", ""}},
        {" ok", ' ', {"", "ok"}},
        {"", ' ', {}},
        {"a\tb c", '\t', {"a", "b c"}},
        {" ", ' ', {"", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The old entry must be gone afterwards; the returned count covers only the new pieces.
        std::vector<std::string_view> pieces = {"stale"};
        EXPECT_EQ(split_by_char(pieces, c.text, c.separator), c.pieces.size());
        EXPECT_EQ(std::vector<std::string>(pieces.begin(), pieces.end()), c.pieces);
    }
}

}  // namespace
}  // namespace qelt
