/*
 * Runs script expressions against the sandboxed script API and compares the text each one gives
 * with an expected text, covering digests, signatures, Base64, URL encoding, clocks, JSON and XML.
 * The table tests hand their cases to check_cases, which makes one state, loads show.lua into it
 * and evaluates the cases in order through eval_text. Since eval_text accepts just a single
 * string, a table, number or nil has to be wrapped in show, tostring or a concatenation before it
 * can be compared. The clock test works on its own state and changes the TZ variable of the whole
 * process, which it must put back.
 */
#include "script/script_state.h"
#include "mt/script_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <cstdio>

namespace qelt::mt {
namespace {

using testing::api_state;
using testing::eval_text;
using testing::fixture_script;
using testing::run;

struct Case {
    const char* expression;
    const char* expected;
};

// One state serves the whole table, so a global set by one expression would be visible to the
// next. ASSERT_TRUE returns from this helper alone, not from the calling test, so callers should
// do nothing after it that relies on the cases having run.
void check_cases(std::span<const Case> cases) {
    auto state = api_state();
    ASSERT_TRUE(state->load(fixture_script("show.lua")));
    for (const Case& c : cases) {
        // The EXPECT below has the same source line for each case, so the trace is what tells
        // which expression failed.
        SCOPED_TRACE(c.expression);
        EXPECT_EQ(eval_text(*state, c.expression), c.expected);
    }
}

TEST(ScriptApiTest, DigestsSignaturesAndBase64MatchTheirStandardVectors) {
    // Lua escapes such as '\11' and '\170' are decimal, so they stand for the bytes 0x0b and 0xaa
    // that the RFC keys use. The 65-byte key is one byte longer than the 64-byte HMAC block, which
    // is the shortest key that must be hashed first. In "#f() .. ''" the length operator binds
    // before the concatenation, so 20 becomes the string "20" that eval_text needs. The Base64
    // cases step through the lengths modulo three: 'foob' is one full group plus one byte, hence
    // two padding signs.
    const Case cases[] = {
        // RFC 1321
        {"md5_digest('')", "d41d8cd98f00b204e9800998ecf8427e"},
        {"md5_digest('abc')", "900150983cd24fb0d6963f7d28e17f72"},
        {"md5_digest('message digest')", "f96b697d7cb7938d525a2f31aaf161d0"},
        // FIPS 180-4
        {"sha256_digest('')", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"sha256_digest('abc')", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"sha256_digest('abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq')",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        // RFC 2202
        {"hmac_sha1(string.rep('\\11', 20), 'Hi There')", "b617318655057264e28bc0b6fb378c8ef146be00"},
        {"hmac_sha1('Jefe', 'what do ya want for nothing?')", "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
        {"hmac_sha1(string.rep('\\170', 80), 'Test Using Larger Than Block-Size Key - Hash Key First')",
         "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
        {"hmac_sha1('', '')", "fbdb1d1b18aa6c08324b7d64b71fb76370690e1d"},
        // RFC 4231
        {"hmac_sha256(string.rep('\\11', 20), 'Hi There')",
         "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        {"hmac_sha256('Jefe', 'what do ya want for nothing?')",
         "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
        {"hmac_sha256(string.rep('\\170', 131), 'Test Using Larger Than Block-Size Key - Hash Key First')",
         "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
        {"hmac_sha256('', '')", "b613679a0814d9ec772f95d778c35fc5ff1697c493715653c6c712144292c5ad"},
        // a long key gives the same signature as its digest used as the key
        {"tostring(hmac_sha256(string.rep('k', 65), 'm') == hmac_sha256(unhex(sha256_digest(string.rep('k', 65))), 'm'))",
         "true"},
        // raw forms: every byte, zeros included
        {"#hmac_sha1_raw('k', 'm') .. ''", "20"},
        {"#hmac_sha256_raw('k', 'm') .. ''", "32"},
        {"tostring(hex(hmac_sha256_raw('Jefe', 'what do ya want for nothing?')) == hmac_sha256('Jefe', 'what do ya want for nothing?'))",
         "true"},
        // RFC 4648 section 10
        {"base64_encode('')", ""},
        {"base64_encode('f')", "Zg=="},
        {"base64_encode('fo')", "Zm8="},
        {"base64_encode('foo')", "Zm9v"},
        {"base64_encode('foob')", "Zm9vYg=="},
        {"base64_encode('fooba')", "Zm9vYmE="},
        {"base64_encode('foobar')", "Zm9vYmFy"},
        {"base64_encode('\\0\\255')", "AP8="},
        // URLs
        {"encode_url('AZaz09-._~')", "AZaz09-._~"},
        {"encode_url('a b/c+d=e&f%')", "a%20b%2Fc%2Bd%3De%26f%25"},
        {"encode_url('中')", "%E4%B8%AD"},
        {"encode_url('')", ""},
        {"encode_url(12.5)", "12.5"},
    };
    check_cases(cases);
}

// gmtime_r ignores TZ, so the expected text stays UTC while the test switches zones.
std::string utc_text(std::time_t when) {
    std::tm utc{};
    gmtime_r(&when, &utc);
    char text[64];
    // tm_year counts from 1900 and tm_mon from 0: time 0 has 70 and 0 there and prints as
    // 1970-01-01T00:00:00Z.
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                  utc.tm_hour, utc.tm_min, utc.tm_sec);
    return text;
}

TEST(ScriptApiTest, ClocksAreUtcWhateverTheTimeZone) {
    const char* old_zone = std::getenv("TZ");
    // The value is copied because the setenv calls below may invalidate the pointer that getenv
    // gave. After them old_zone is tested for null but no longer read through.
    const std::string saved = old_zone ? old_zone : "";
    auto state = api_state();
    // Shanghai is eight hours ahead of UTC, so a stamp made from local time would match neither
    // accepted text in that round. The state is older than both zone changes.
    for (const char* zone : {"UTC", "Asia/Shanghai"}) {
        SCOPED_TRACE(zone);
        setenv("TZ", zone, 1);
        // Makes the C library take up the new TZ value at once.
        tzset();
        // The second may change while the script runs, so the time is taken on both sides of the
        // call and a stamp for either reading is accepted.
        const std::time_t before = std::time(nullptr);
        const std::string stamp = eval_text(*state, "get_utc_timestamp()");
        const std::time_t after = std::time(nullptr);
        EXPECT_TRUE(stamp == utc_text(before) || stamp == utc_text(after)) << stamp;
        const std::string millis = eval_text(*state, "tostring(get_date_time())");
        const long long value = std::stoll(millis);
        // The division drops the milliseconds, so 1700000000999 counts as second 1700000000 and
        // can be compared with a time_t.
        EXPECT_GE(value / 1000, static_cast<long long>(before));
        // std::time reads the kernel's coarse clock, which may still show the last second just after
        // the fine clock behind get_date_time has passed into the next one.
        const auto now_millis = std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::system_clock::now().time_since_epoch())
                                    .count();
        EXPECT_LE(value, static_cast<long long>(now_millis));
        EXPECT_EQ(eval_text(*state, "math.type(get_date_time())"), "integer");
    }
    // An unset TZ and an empty one mean different things to the C library, so a variable that was
    // absent is removed rather than set to "".
    if (old_zone)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST(ScriptApiTest, JsonDecodeReadsLeniently) {
    // Text passes through three layers of escapes: C++, Lua and JSON, so four backslashes before
    // u00e9 here are two in the Lua source and one in the JSON. Integers are clamped to 32 bits,
    // so 3000000000 gives 2147483647, while 3e9 is read as a float and keeps its value. A null
    // leaves its key or index out, so [1, null, 3] has a hole at 2, unless 'empty-string' puts ""
    // there. Failures raise errors; select(2, pcall(...)) drops the false and keeps the message.
    const Case cases[] = {
        {"show(json_decode('[1, 2,]'))", "{1=1,2=2}"},
        {"show(json_decode('[]'))", "{}"},
        {"show(json_decode('{}'))", "{}"},
        {"show(json_decode(' {\"a\": null, \"b\": 1}'))", "{b=1}"},
        {"show(json_decode('{\"a\": null, \"b\": 1}', 'empty-string'))", "{a=\"\",b=1}"},
        {"show(json_decode('[1, null, 3]'))", "{1=1,3=3}"},
        {"show(json_decode('[1, null, 3]', 'empty-string'))", "{1=1,2=\"\",3=3}"},
        {"show(json_decode('[1, 2]', nil))", "{1=1,2=2}"},
        {"show(json_decode('3000000000'))", "2147483647"},
        {"show(json_decode('-3000000000'))", "-2147483648"},
        {"show(json_decode('3e9'))", "3000000000.0"},
        {"show(json_decode('1.5'))", "1.5"},
        {"math.type(json_decode('7'))", "integer"},
        {"show(json_decode('+5'))", "5"},
        {"show(json_decode('-'))", "0"},
        {"show(json_decode('true false'))", "true"},
        {"show(json_decode('{\"a\": 1, \"a\": 2}'))", "{a=2}"},
        {"json_decode('\"ends in \\\\\\\\\"')", "ends in \\"},
        {"tostring(json_decode('\"\\\\u00E9\"') == json_decode('\"\\\\u00e9\"'))", "true"},
        {"json_decode('\"\\\\u00e9\"')", "é"},
        {"json_decode('\"\\\\ud83d\\\\ude00\"')", "😀"},
        {"json_decode('\"\\\\n\\\\t\\\\/\\\\\"\"')", "\n\t/\""},
        {"json_decode(12)", "<kind 1>"},
        {"select(2, pcall(function() return json_decode('\"no end') end))", "script:1: syntax error"},
        {"select(2, pcall(function() return json_decode('') end))", "script:1: syntax error"},
        {"select(2, pcall(function() return json_decode('[1 2]') end))", "script:1: array does not end with ']'"},
        {"select(2, pcall(function() return json_decode('{\"a\" 1}') end))", "script:1: object lacks separator ':'"},
        {"select(2, pcall(function() return json_decode('{\"a\": 1') end))", "script:1: objects does not end with '}'"},
        {"select(2, pcall(function() return json_decode('\"\\\\x\"') end))", "script:1: invalid escape character"},
        {"select(2, pcall(function() return json_decode('\"\\\\u12\"') end))", "script:1: invalid escape character"},
        {"select(2, pcall(function() return json_decode('[1]', 'other') end))", "script:1: bad argument #2 to 'json_decode' (invalid option 'other')"},
        {"select(2, pcall(function() return json_decode(string.rep('[', 100000)) end))", "script:1: JSON nested too deeply"},
    };
    check_cases(cases);
}

TEST(ScriptApiTest, JsonEncodeTextWritesEscapes) {
    const Case cases[] = {
        {"json_encode_text('a\\nb\"c\\\\d')", "\"a\\nb\\\"c\\\\d\""},
        {"json_encode_text('\\b\\t\\f\\r/\\1\\127')", "\"\\b\\t\\f\\r/\\u0001\x7f\""},
        {"json_encode_text('é')", "\"\\u00e9\""},
        {"json_encode_text('😀')", "\"\\ud83d\\ude00\""},
        {"json_encode_text('a\\128b\\255c')", "\"abc\""},
        {"json_encode_text('x\\228\\184')", "\"x\""},
        {"json_encode_text(5)", "\"5\""},
        {"json_encode_text('')", "\"\""},
    };
    check_cases(cases);
}

TEST(ScriptApiTest, XmlFunctionsFollowPaths) {
    // A failed extract_xml_text returns no value at all, as the select('#') case shows; the extra
    // parentheses turn that into one nil, without which tostring would raise an error. In
    // get_xml_object an element is a list of its child nodes, each a table keyed by the child's
    // name, and a text node is a table holding the string at 1. A path that ends at an element
    // with just text gives the bare string instead. A nil path means the whole document, but an
    // empty one finds nothing.
    const Case cases[] = {
        {"extract_xml_text('<r>text &amp; more</r>', 'r')", "text & more"},
        {"extract_xml_text('<?xml version=\"1.0\"?><!-- c --><r><a>1</a><b>2</b></r>', 'r/b')", "2"},
        {"tostring((extract_xml_text('<r>text</r>', 'r/missing')))", "nil"},
        {"select('#', extract_xml_text('<r>text</r>', 'r/missing')) .. ''", "0"},
        {"tostring((extract_xml_text('<r><![CDATA[x]]></r>', 'r')))", "nil"},
        {"tostring((extract_xml_text('<r><a/><b/></r>', 'r')))", "nil"},
        {"tostring((extract_xml_text('<r>t</r>', '')))", "nil"},
        {"tostring((extract_xml_text('<r>t</r>', 'r/')))", "nil"},
        {"tostring((extract_xml_text('\\239\\187\\191<r>t</r>', 'r')))", "nil"},
        {"tostring((extract_xml_text('<r>broken', 'r')))", "nil"},
        {"extract_xml_text('<ns:r><ns:a>v</ns:a></ns:r>', 'ns:r/ns:a')", "v"},
        {"show(get_xml_object('<r><a>1</a><b/></r>'))", "{r={1={a={1={1=\"1\"}}},2={b={}}}}"},
        {"show(get_xml_object('<r><a>1</a><b/></r>', 'r/a'))", "\"1\""},
        {"show(get_xml_object('<r><a><![CDATA[<x>]]></a></r>', 'r/a'))", "\"<x>\""},
        {"show(get_xml_object('<r><a>1</a><b/></r>', 'r'))", "{1={a={1={1=\"1\"}}},2={b={}}}"},
        {"show(get_xml_object('<r><b/></r>', 'r/b'))", "{}"},
        {"show(get_xml_object('<r/>', ''))", "nil"},
        {"show(get_xml_object('<r/>', nil))", "{r={}}"},
        {"show(get_xml_object('not xml'))", "nil"},
        {"show(get_xml_object(string.rep('<a>', 100000)))", "nil"},
    };
    check_cases(cases);
}

}  // namespace
}  // namespace qelt::mt
