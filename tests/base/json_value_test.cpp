/*
 * Pins down how CJsonValue reads, holds and writes JSON. The reader is deliberately tested on
 * malformed text, since it accepts much that strict JSON forbids, and the tables record the exact
 * outcome. Most checks parse into a value and write it back through compact or pretty, so reader
 * and writer are tested together. The rest covers access by kind, the nesting limit, deep copies
 * and changes of type.
 */
#include "base/json_value.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace qelt {
namespace {

using Object = CJsonValue::Object;
using Array = CJsonValue::Array;

std::string compact(const CJsonValue& value, bool escape_slash = true) {
    std::ostringstream out;
    unsigned level = 0;
    value.write(out, level, false, escape_slash);
    return out.str();
}

std::string pretty(const CJsonValue& value) {
    std::ostringstream out;
    unsigned level = 0;
    value.write(out, level, true, true);
    // The writer counts the level up and down as it goes; anything but 0 at the end would shift
    // the indentation of whatever is written next.
    EXPECT_EQ(level, 0u);
    return out.str();
}

// A string that no case contains, so a parse that sets nothing can be told from one that reads
// null.
const CJsonValue marker("untouched");

// The reader's tolerant behaviour, case by case. `result` is the value read into a value that
// held `marker` before, written compactly.
TEST(JsonValueTest, TolerantReader) {
    struct Case {
        std::string text;
        bool parsed;
        std::string result;
    };
    // Success and result are separate: blanks alone parse as true yet leave the value untouched.
    // In numbers a second dot or exponent sign is skipped, so 1.2.3 reads as 1.23 and 1e5e6 as
    // 1e56, and integers are clamped to the 32-bit range. A repeated name keeps its last value,
    // and a member or array element without a value becomes null, except after a trailing comma in
    // an array. Texts with a zero byte carry an explicit length, since a plain literal would end
    // there.
    const Case cases[] = {
        {"", false, R"("untouched")"},
        {"5", false, R"("untouched")"},
        {"[5]", true, "[5]"},
        {std::string("\xFF\xFE{\0", 4), false, R"("untouched")"},
        {"\xEF\xBB\xBF{}", false, R"("untouched")"},
        {std::string("{\0}", 3), false, R"("untouched")"},
        {"   ", true, R"("untouched")"},
        {"nul", false, R"("untouched")"},
        {"null", true, "null"},
        {"tru", true, R"("untouched")"},
        {"tx5", true, "5"},
        {"true", true, "true"},
        {" false ", true, "false"},
        {"fals5 ", true, R"("untouched")"},
        {"fals 5", true, "5"},
        {"x1", false, R"("untouched")"},
        // Numbers.
        {"-12", true, "-12"},
        {"1.5e3", true, "1500"},
        {"1.2.3", true, "1.23"},
        {"12-3", true, "123"},
        {"00", true, "0"},
        {"0.5", true, "0.5"},
        {"1E+2", true, "100"},
        {"1e5e6", true, "1e+56"},
        {"99999999999", true, "2147483647"},
        {"-99999999999", true, "-2147483648"},
        // Strings.
        {R"("a\qb")", true, R"("ab")"},
        {R"("\u00e9")", true, "\"\xC3\xA9\""},
        {R"("x\u12G4y")", true, R"("xy")"},
        {R"("\ud83d\ude00")", true, "\"\xED\xA0\xBD\xED\xB8\x80\""},
        {R"("\u0000")", true, R"("\u0000")"},
        {R"("\"\\\/\b\f\n\r\t")", true, R"("\"\\\/\b\f\n\r\t")"},
        {"\"unclosed", true, R"("")"},
        {"\"\xE4\xB8\xAD\"", true, "\"\xE4\xB8\xAD\""},
        // Objects.
        {R"({"a":1,"a":2})", true, R"({"a":2})"},
        {R"({"a" , "b":1})", true, R"({"b":1})"},
        {"{a:1,b:2}", true, "{}"},
        {R"({"a":})", true, R"({"a":null})"},
        {R"({"a":,"b":1})", true, R"({"a":null,"b":1})"},
        {R"({ "b" : [1, {"c" : "d"}] , "a" : true })", true, R"({"a":true,"b":[1,{"c":"d"}]})"},
        {R"({"a":1 junk ,"b":2})", true, R"({"a":1,"b":2})"},
        {R"({"a":1)", true, R"({"a":null})"},
        {R"({"a":12)", true, R"({"a":12})"},
        // Arrays.
        {"[1,,2]", true, "[1,null,2]"},
        {"[,1]", true, "[null,1]"},
        {"[1,]", true, "[1]"},
        {"[1 2]", true, "[1]"},
        {"[x, 2]", true, "[2]"},
        {"[]", true, "[]"},
        {"[5", true, "[]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A fresh copy for each case, so nothing read earlier can pass for this result.
        CJsonValue value = marker;
        EXPECT_EQ(value.parse(c.text), c.parsed);
        EXPECT_EQ(compact(value), c.result);
    }
}

TEST(JsonValueTest, KindsAndPayloadsOfAParsedObject) {
    CJsonValue value;
    ASSERT_TRUE(value.parse(R"({"s":"x","i":-7,"r":2.5,"b":true,"n":null,"a":[1],"o":{}})"));
    ASSERT_EQ(value.kind(), JSON_OBJECT);
    const Object& members = value.object();
    EXPECT_EQ(members.at("s").kind(), JSON_STRING);
    EXPECT_EQ(members.at("s").string(), "x");
    EXPECT_EQ(members.at("i").integer(), -7);
    EXPECT_EQ(members.at("r").kind(), JSON_REAL);
    EXPECT_DOUBLE_EQ(members.at("r").real(), 2.5);
    EXPECT_TRUE(members.at("b").boolean());
    EXPECT_EQ(members.at("n").kind(), JSON_NULL);
    EXPECT_EQ(members.at("a").array().size(), 1u);
    EXPECT_EQ(members.at("o").kind(), JSON_OBJECT);
    // Views of another kind are empty, never a fault.
    EXPECT_TRUE(members.at("i").string().empty());
    EXPECT_TRUE(members.at("s").object().empty());
    EXPECT_TRUE(members.at("s").array().empty());
    // Comparing addresses shows that the wrong kind yields a reference to the one shared empty
    // object, not to a temporary.
    EXPECT_EQ(&members.at("s").object(), &json_empty_object());
}

TEST(JsonValueTest, DeepNestingFailsCleanly) {
    for (const char* open : {"[", "{\"k\":"}) {
        SCOPED_TRACE(open);
        std::string deep;
        // None of the 100000 levels is closed. A reader that recursed without a limit could run
        // out of stack here instead of returning false.
        for (int i = 0; i < 100000; ++i) deep += open;
        CJsonValue value;
        EXPECT_FALSE(value.parse(deep));
    }
    // Exactly json_max_depth levels are still accepted; the extra pair of brackets below is one
    // too many.
    std::string allowed(json_max_depth, '[');
    allowed += std::string(json_max_depth, ']');
    CJsonValue value;
    EXPECT_TRUE(value.parse(allowed));
    EXPECT_FALSE(value.parse("[" + allowed + "]"));
    // What was read before the limit stays within it, so it can be written and read again.
    std::ostringstream out;
    unsigned level = 0;
    value.write(out, level, false, true);
    // One outer pair and json_max_depth - 1 inner ones; with a limit of 3 this would be [[[]]].
    EXPECT_EQ(out.str(), "[" + std::string(json_max_depth - 1, '[') + std::string(json_max_depth - 1, ']') + "]");
}

TEST(JsonValueTest, CompactWriter) {
    struct Case {
        const char* name;
        CJsonValue value;
        std::string text;
    };
    const Case cases[] = {
        {"object in name order", CJsonValue(Object{{"b", CJsonValue("x/y")}, {"a", CJsonValue(1)}}),
         R"({"a":1,"b":"x\/y"})"},
        {"empty object", CJsonValue(Object{}), "{}"},
        {"array", CJsonValue(Array{CJsonValue(true), CJsonValue(), CJsonValue(-3)}), "[true,null,-3]"},
        {"control bytes", CJsonValue(std::string("\x01/\"\x1F\x7F", 5)), "\"\\u0001\\/\\\"\\u001f\x7F\""},
        {"real with six digits", CJsonValue(3.14159265), "3.14159"},
        {"large real", CJsonValue(1e20), "1e+20"},
        {"small real", CJsonValue(0.00001), "1e-05"},
        {"bytes of UTF-8", CJsonValue("\xE4\xB8\xAD"), "\"\xE4\xB8\xAD\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(compact(c.value), c.text);
    }
    // Escaping the slash is optional in JSON, and this flag turns it off.
    EXPECT_EQ(compact(CJsonValue("a/b"), false), R"("a/b")");
}

TEST(JsonValueTest, PrettyWriter) {
    // Each level indents by one tab, and the colon has a blank on both sides.
    EXPECT_EQ(pretty(CJsonValue(Object{{"a", CJsonValue(1)}})), "{\n\t\"a\" : 1\n}");
    EXPECT_EQ(pretty(CJsonValue(Object{{"a", CJsonValue(Array{CJsonValue(1), CJsonValue(2)})}})),
              "{\n\t\"a\" : [\n\t\t1,\n\t\t2\n\t]\n}");
}

TEST(JsonValueTest, WrittenTextReadsBackEqual) {
    // The real has few digits on purpose: one that needs more than six would come back rounded and
    // compare unequal.
    const CJsonValue value(Object{
        {"text", CJsonValue(std::string("line\nbreak \"quoted\" \\ /\x02", 24))},
        {"list", CJsonValue(Array{CJsonValue(1), CJsonValue(2.5), CJsonValue(false), CJsonValue(Object{})})},
        {"\xE5\x90\x8D", CJsonValue("\xE5\x80\xBC")},
    });
    CJsonValue read;
    ASSERT_TRUE(read.parse(compact(value)));
    EXPECT_EQ(read, value);
    ASSERT_TRUE(read.parse(pretty(value)));
    EXPECT_EQ(read, value);
}

TEST(JsonValueTest, CopiesAreDeepAndSetTypeEmpties) {
    CJsonValue original(Object{{"a", CJsonValue(Array{CJsonValue(1)})}});
    CJsonValue copy = original;
    // Changes the nested array through the copy. If the two shared any level, the original would
    // grow to two elements as well.
    copy.object_payload()->at("a").array_payload()->push_back(CJsonValue(2));
    EXPECT_EQ(original.object().at("a").array().size(), 1u);
    EXPECT_EQ(copy.object().at("a").array().size(), 2u);

    // Setting the kind the value already has still empties it.
    copy.set_type(JSON_OBJECT);
    EXPECT_TRUE(copy.object().empty());
    // JSON_UNSET is no kind to change to; the value stays an object.
    copy.set_type(JSON_UNSET);
    EXPECT_EQ(copy.kind(), JSON_OBJECT);
    copy.set_bool(true);
    EXPECT_EQ(copy.kind(), JSON_BOOL);
    copy.reset();
    EXPECT_EQ(copy.kind(), JSON_NULL);
    // Unlike object(), which falls back to an empty object, object_payload() gives a null pointer
    // for another kind, so callers must check it.
    EXPECT_EQ(copy.object_payload(), nullptr);
}

}  // namespace
}  // namespace qelt
