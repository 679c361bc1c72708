/*
 * Sends client scheme URLs through ClientSchemeHandler and compares the status, type, length and
 * body that come back, then checks separately how a URL is cut down to its path. A request is
 * offered to the prefix handlers of the shared resource table first and to the preview archive
 * after them. The handlers made by the fixture count their calls, so a step shows who was asked as
 * well as what was answered. The steps of the first test run in order and build on each other:
 * registrations, removals and counts carry over to the next step.
 */
#include "browser/client_scheme_handler.h"
#include "browser/scheme_resource_table.h"
#include "preview/preview_resources.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace qelt::browser {
namespace {

// Reads a whole response the way the web view does, a few bytes at a time.
std::string read_all(ClientSchemeHandler& handler, std::size_t piece) {
    std::string body;
    std::vector<std::uint8_t> buffer(piece);
    // A count of 0 is the only way out of the loop, so piece must be at least 1. A 100000-byte
    // body in pieces of 4096 takes 24 full reads, one of 1696 bytes and a last one that returns 0.
    for (;;) {
        const std::size_t count = handler.read_response(buffer.data(), buffer.size());
        if (count == 0) break;
        EXPECT_LE(count, piece);
        // Only the first count bytes belong to this read; after a short read the rest of the
        // buffer still holds older bytes.
        body.append(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(count));
    }
    return body;
}

// Holds the call counts that the registered handlers write to, and cleans the shared table after
// each test.
class ClientScheme : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no step is judged without its
    // archive.
    void SetUp() override { ASSERT_TRUE(load_preview_resource_archive()); }
    // The table outlives the fixture, while handlers from counting() keep a pointer to it. A
    // prefix registered by a new step has to be added to this list.
    void TearDown() override {
        for (const char* prefix : {"dict/", "dict/1/", "start_page/", "empty/", "long/"})
            scheme_resource_table().remove_prefix_handler(prefix);
    }

    // A handler that counts its calls and answers with `mime_type` and its name and the path,
    // or nothing for paths that end in "none".
    CSchemeResourceTable::PrefixHandler counting(const std::string& name, std::string_view mime_type) {
        // The name is copied into the handler, but mime_type is only a view, so the caller's text
        // must live as long as the registration. String literals do.
        return [this, name, mime_type](std::vector<std::uint8_t>& out, const std::string& path) -> std::string_view {
            // Counted before the null answer is chosen, so a handler that declines still shows up:
            // the step for "dict/1/none" raises P from 2 to 3.
            ++calls[name];
            if (path.ends_with("none")) return {};
            const std::string body = name + ":" + path;
            out.assign(body.begin(), body.end());
            return mime_type;
        };
    }

    // Compared as a whole map. A handler that was never asked has no key, so a single call of R
    // would fail the step.
    std::map<std::string, int> calls;
};

TEST_F(ClientScheme, RequestsAreAnsweredByPrefixHandlersThenTheArchive) {
    CSchemeResourceTable& table = scheme_resource_table();
    const std::string long_body(100000, 'x');
    struct Step {
        const char* note;
        std::function<void()> change;  // made before the request
        const char* url;
        const char* mime_type;  // empty: the request fails
        std::string body;       // "*" for the archive's start page
        std::map<std::string, int> calls;  // calls of the handlers so far
    };
    // Order matters. P is registered under "dict/" and Q under "dict/1/"; "dict/" sorts first, so
    // P answers both until it is removed. R comes second for "dict/" and is never asked, and once
    // that prefix is removed "dict/2" finds nobody.
    const Step steps[] = {
        {"archive entry with its type", nullptr, "client://qelt/start_page/welcome.html", "text/html", "*", {}},
        {"absent from the archive", nullptr, "client://qelt/start_page/missing.html", "", "", {}},
        {"a query stays part of the path", nullptr, "client://qelt/start_page/welcome.html?x=1", "", "", {}},
        {"prefix handler", [&] { table.add_prefix_handler("dict/", counting("P", "text/plain")); },
         "client://qelt/dict/1/a.html", "text/plain", "P:dict/1/a.html", {{"P", 1}}},
        {"the lower prefix in byte order answers",
         [&] { table.add_prefix_handler("dict/1/", counting("Q", "text/css")); }, "client://qelt/dict/1/b.css",
         "text/plain", "P:dict/1/b.css", {{"P", 2}}},
        {"its null answer falls back to the archive, not the longer prefix", nullptr,
         "client://qelt/dict/1/none", "", "", {{"P", 3}}},
        {"first registration wins", [&] { table.add_prefix_handler("dict/", counting("R", "text/xml")); },
         "client://qelt/dict/2", "text/plain", "P:dict/2", {{"P", 4}}},
        {"after removal the longer prefix answers", [&] { table.remove_prefix_handler("dict/"); },
         "client://qelt/dict/1/c", "text/css", "Q:dict/1/c", {{"P", 4}, {"Q", 1}}},
        {"after removal neither handler of the prefix answers", nullptr, "client://qelt/dict/2", "", "",
         {{"P", 4}, {"Q", 1}}},
        {"removing an unknown prefix changes nothing", [&] { table.remove_prefix_handler("never/"); },
         "client://qelt/dict/1/d", "text/css", "Q:dict/1/d", {{"P", 4}, {"Q", 2}}},
        {"a handler's null answer for an archive path serves the archive",
         [&] { table.add_prefix_handler("start_page/", [](std::vector<std::uint8_t>&, const std::string&) {
               // An empty view means no answer, just as for paths ending in "none", and passes the
               // request on to the archive.
               return std::string_view(); }); },
         "client://qelt/start_page/welcome.html", "text/html", "*", {{"P", 4}, {"Q", 2}}},
        {"0-byte response",
         [&] { table.add_prefix_handler("empty/", [](std::vector<std::uint8_t>& out, const std::string&) {
               // The type alone decides whether a request is answered: with a type and no bytes it
               // succeeds with length 0.
               out.clear();
               return std::string_view("text/plain"); }); },
         "client://qelt/empty/file.txt", "text/plain", "", {{"P", 4}, {"Q", 2}}},
        {"long response whole and in order",
         [&] { table.add_prefix_handler("long/", [&](std::vector<std::uint8_t>& out, const std::string&) {
               out.assign(long_body.begin(), long_body.end());
               // A different last byte exposes a body that is cut short or whose pieces come back
               // in the wrong order.
               out.back() = 'y';
               return std::string_view("application/octet-stream"); }); },
         "client://qelt/long/data", "application/octet-stream", std::string(99999, 'x') + "y", {{"P", 4}, {"Q", 2}}},
        {"other host", nullptr, "client://other/start_page/welcome.html", "", "", {{"P", 4}, {"Q", 2}}},
        {"other scheme", nullptr, "http://qelt/start_page/welcome.html", "", "", {{"P", 4}, {"Q", 2}}},
        {"scheme in capitals", nullptr, "CLIENT://qelt/start_page/welcome.html", "", "", {{"P", 4}, {"Q", 2}}},
        {"shorter than the origin", nullptr, "client://qelt", "", "", {{"P", 4}, {"Q", 2}}},
        {"origin without a slash, path glued on", nullptr, "client://qeltdict/1/x", "", "", {{"P", 4}, {"Q", 2}}},
    };

    // Read straight from the archive, past the scheme handler, to give the "*" steps an
    // independent text to compare with.
    std::vector<std::uint8_t> start_page;
    ASSERT_EQ(read_preview_resource(start_page, "start_page/welcome.html"), "text/html");
    const std::string archive_page(start_page.begin(), start_page.end());

    for (const Step& step : steps) {
        SCOPED_TRACE(step.note);
        if (step.change) step.change();
        // A fresh handler for each step, so neither the body nor the read position of an earlier
        // request carries over.
        ClientSchemeHandler handler;
        const bool found = handler.process_request(step.url);
        EXPECT_EQ(found, *step.mime_type != '\0');
        // Checked before failed requests are skipped, because those steps also state which
        // handlers may have been asked.
        EXPECT_EQ(calls, step.calls);
        if (!found) continue;
        const std::string expected = step.body == "*" ? archive_page : step.body;
        EXPECT_EQ(handler.status(), 200);
        EXPECT_EQ(handler.mime_type(), step.mime_type);
        EXPECT_EQ(handler.response_length(), expected.size());
        EXPECT_EQ(read_all(handler, 4096), expected);
        // Reading past the end stays at the end.
        std::uint8_t byte = 0;
        EXPECT_EQ(handler.read_response(&byte, 1), 0u);
    }
}

TEST_F(ClientScheme, PathOfAUrl) {
    EXPECT_EQ(client_scheme_path("client://qelt/start_page/welcome.html"), "start_page/welcome.html");
    EXPECT_EQ(client_scheme_path("client://qelt/"), "");
    EXPECT_EQ(client_scheme_path("client://qelt/a?b=c#d"), "a?b=c#d");
    EXPECT_EQ(client_scheme_path("client://qel/abc"), std::nullopt);
    EXPECT_EQ(client_scheme_path("about:blank"), std::nullopt);
}

}  // namespace
}  // namespace qelt::browser
