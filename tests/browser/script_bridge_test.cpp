/*
 * Pins the exact text that passes between C++ and a page's script: string and value literals, the
 * scripts that call into the page, and the JSON messages that come back from it. Tables of cases
 * go through one bridge function each, with a trace that names the failing row. The call scripts
 * build on the literal rules, since names, arguments and answers appear in them in the same
 * escaped form. No web view takes part: the page script is searched for names, not run.
 */
#include "browser/script_bridge.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qelt::browser {
namespace {

TEST(ScriptBridge, StringLiteralsAreAsciiAndEscaped) {
    struct Case {
        // A std::string rather than a C string, because the NUL case passes its length, 10, and so
        // carries the zero byte and the six bytes after it.
        std::string text;
        const char* literal;
    };
    const Case cases[] = {
        {"", R"("")"},
        {"select", R"("select")"},
        {"a\"b\\c", R"("a\"b\\c")"},
        {"line\nbreak\r\ttab", R"("line\nbreak\r\ttab")"},
        {std::string("nul\0bell\x07\x7f", 10), R"("nul\u0000bell\u0007\u007f")"},
        {"</script>", R"("</script>")"},
        {"开始", R"("\u5f00\u59cb")"},
        {"\xF0\x9F\x98\x80", R"("\ud83d\ude00")"},                      // outside the basic plane
        {"\xE2\x80\xA8", R"("\u2028")"},                                // line separator
        {"a\xFF" "b", R"("a\ufffdb")"},                                 // a byte that starts nothing
        {"\xE5\xBC", R"("\ufffd\ufffd")"},                              // cut off at the end
        {"\xE5" "A", R"("\ufffdA")"},                                   // broken by an ASCII byte
        {"\xF8\x88\x80\x80\x80", R"("\ufffd\ufffd\ufffd\ufffd\ufffd")"},  // five-byte form
        {"\xF4\x90\x80\x80", R"("\ufffd\ufffd\ufffd\ufffd")"},          // beyond U+10FFFF
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.literal);
        EXPECT_EQ(script_string_literal(c.text), c.literal);
    }
}

// Sets the kind by hand; the table below expects such a value to be written as null.
BRIDGE_VALUE invalid_value() {
    BRIDGE_VALUE value;
    value.kind = BRIDGE_INVALID;
    return value;
}

TEST(ScriptBridge, ValuesBecomeScriptLiterals) {
    using V = BRIDGE_VALUE;
    struct Case {
        const char* note;
        V value;
        const char* literal;
    };
    // Keys are written as computed names in brackets because a plain "__proto__": 1 in an object
    // literal is not stored as a property of that name. The smallest int32 is spelt -2147483647 -
    // 1 since 2147483648 does not fit an int.
    const Case cases[] = {
        {"null", V{}, "null"},
        {"booleans", V::list({V::boolean(true), V::boolean(false)}), "[true,false]"},
        {"integers", V::list({V::int32(0), V::int32(-2147483647 - 1), V::int32(2147483647)}),
         "[0,-2147483648,2147483647]"},
        {"numbers", V::list({V::number(2.5), V::number(-0.125), V::number(1e300), V::number(0.1)}),
         "[2.5,-0.125,1e+300,0.1]"},
        {"numbers without a literal",
         V::list({V::number(std::numeric_limits<double>::quiet_NaN()), V::number(INFINITY), V::number(-INFINITY)}),
         "[NaN,Infinity,-Infinity]"},
        {"binary and invalid become null", V::list({V::binary("\x01\x02"), invalid_value(), V::string("x")}),
         R"([null,null,"x"])"},
        {"nested dictionary and list",
         V::list({V::dictionary({{"a", V::int32(1)}, {"b", V::list({V::boolean(true), V::number(2.5)})}})}),
         R"([{["a"]:1,["b"]:[true,2.5]}])"},
        {"dictionary keys are own properties", V::dictionary({{"__proto__", V::int32(1)}, {"é", V{}}}),
         R"({["__proto__"]:1,["\u00e9"]:null})"},
        {"empty containers", V::list({V::list({}), V::dictionary({})}), "[[],{}]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        EXPECT_EQ(script_value_literal(c.value), c.literal);
    }
}

TEST(ScriptBridge, ScriptsThatCallThePage) {
    // The typeof test comes first, so on a page that lacks the function the script yields false
    // instead of throwing.
    EXPECT_EQ(message_delivery_script("select", {BRIDGE_VALUE::string("p1:3~p2:0")}),
              R"~((typeof window.__qeltDeliver === "function" && window.__qeltDeliver("select",["p1:3~p2:0"])))~");
    // An unescaped quote in x") would end the string inside the call. The same two characters, )",
    // would end a plain raw string here, hence the ~ delimiter.
    EXPECT_EQ(message_delivery_script("x\")", {}),
              R"~((typeof window.__qeltDeliver === "function" && window.__qeltDeliver("x\")",[])))~");
    // The answer is passed as one string, even when it holds JSON; the page gets the text and not
    // an array.
    EXPECT_EQ(query_success_script(7, "[\"a\"]"),
              R"~((typeof window.__qeltQueryAnswer === "function" && window.__qeltQueryAnswer(7,true,"[\"a\"]")))~");
    EXPECT_EQ(query_failure_script(8, -1, "没有"),
              R"~((typeof window.__qeltQueryAnswer === "function" && window.__qeltQueryAnswer(8,false,-1,"\u6ca1\u6709")))~");
}

TEST(ScriptBridge, PageMessagesAreReadStrictly) {
    struct Case {
        const char* text;
        bool valid;
        bool cancel;
        std::int64_t id;
        const char* request;
        bool persistent;
    };
    // An id must be a whole number above zero, so 0, -4, 1.5 and "1" are all refused. The
    // persistent flag is lenient: when missing or the number 1 it reads as false, and the message
    // stays valid.
    const Case cases[] = {
        {R"({"query":1,"request":"Message:GetRecentOpenFiles","persistent":false})", true, false, 1,
         "Message:GetRecentOpenFiles", false},
        {R"({"query":42,"request":"","persistent":true})", true, false, 42, "", true},
        {R"({"query":3,"request":"开始\n"})", true, false, 3, "开始\n", false},
        {R"({"query":3,"request":"x","persistent":1})", true, false, 3, "x", false},
        {R"({"cancel":5})", true, true, 5, "", false},
        {R"({"query":0,"request":"x"})", false, false, 0, "", false},
        {R"({"query":-4,"request":"x"})", false, false, 0, "", false},
        {R"({"query":1.5,"request":"x"})", false, false, 0, "", false},
        {R"({"query":"1","request":"x"})", false, false, 0, "", false},
        {R"({"query":1,"request":7})", false, false, 0, "", false},
        {R"({"query":1})", false, false, 0, "", false},
        {R"({"request":"x"})", false, false, 0, "", false},
        {R"({"cancel":"5"})", false, false, 0, "", false},
        {R"(["query",1])", false, false, 0, "", false},
        {R"("text")", false, false, 0, "", false},
        {"", false, false, 0, "", false},
        {"{", false, false, 0, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto message = parse_page_message(c.text);
        ASSERT_EQ(message.has_value(), c.valid);
        // Rejected rows end here, so the id and request they list are placeholders that nothing
        // compares.
        if (!message) continue;
        EXPECT_EQ(message->cancel, c.cancel);
        EXPECT_EQ(message->query_id, c.id);
        EXPECT_EQ(message->request, c.request);
        EXPECT_EQ(message->persistent, c.persistent);
    }
}

TEST(ScriptBridge, PageScriptDefinesTheBridgeFunctions) {
    const std::string_view script = bridge_page_script();
    for (const char* name : {"\"cefQuery\"", "\"cefQueryCancel\"", "\"setMessageCallback\"", "\"__qeltQueryAnswer\"",
                             "\"__qeltDeliver\"", "messageHandlers"}) {
        EXPECT_NE(script.find(name), std::string_view::npos) << name;
    }
    EXPECT_NE(script.find(bridge_message_handler_name), std::string_view::npos);
}

}  // namespace
}  // namespace qelt::browser
