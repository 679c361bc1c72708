/*
 * Checks how a query from the start page is turned into an action, and how the recent files are
 * written as JSON for that page. A request counts only when it comes from the exact start page
 * address and names a known command after the "Message:" prefix. The tests call plain functions
 * with the number of recent projects as an argument, so no window or project is needed.
 */
#include "browser/start_page_request.h"

#include <gtest/gtest.h>

namespace qelt::browser {
namespace {

TEST(StartPageRequest, QueriesOfThePage) {
    // A std::string, so that one row can append "?x" to it and show that even a query part makes
    // the address a different page.
    const std::string page(start_page_url);
    struct Case {
        std::string url;
        const char* request;
        START_PAGE_ACTION action;
        // Zero-based, while the page counts from 1: "OpenRecentFile:2" gives 1. The number is read
        // leniently, so " +2" and "2abc" are both 2. It must still lie in 1 to 2 without wrapping:
        // 4294967297 is 2^32 + 1 and would pass as 1 if cut to 32 bits.
        std::size_t index;
    };
    // Two recent projects.
    const Case cases[] = {
        {page, "Message:GetRecentOpenFiles", START_PAGE_RECENT_FILES, 0},
        {page, "Message:CreateTranslationProject", START_PAGE_CREATE_PROJECT, 0},
        {page, "Message:CreateAlignProject", START_PAGE_CREATE_PROJECT, 0},
        {page, "Message:OpenProjectFile", START_PAGE_OPEN_PROJECT, 0},
        {page, "Message:OpenRecentFile:1", START_PAGE_OPEN_RECENT, 0},
        {page, "Message:OpenRecentFile:2", START_PAGE_OPEN_RECENT, 1},
        {page, "Message:OpenRecentFile: +2", START_PAGE_OPEN_RECENT, 1},
        {page, "Message:OpenRecentFile:2abc", START_PAGE_OPEN_RECENT, 1},
        {page, "Message:OpenRecentFile:0", START_PAGE_NOT_HANDLED, 0},
        {page, "Message:OpenRecentFile:3", START_PAGE_NOT_HANDLED, 0},
        {page, "Message:OpenRecentFile:-1", START_PAGE_NOT_HANDLED, 0},
        {page, "Message:OpenRecentFile:", START_PAGE_NOT_HANDLED, 0},
        {page, "Message:OpenRecentFile:abc", START_PAGE_NOT_HANDLED, 0},
        {page, "Message:OpenRecentFile:4294967297", START_PAGE_NOT_HANDLED, 0},
        {page, "Message:OpenRecentFile:99999999999999999999999", START_PAGE_NOT_HANDLED, 0},
        {page, "GetRecentOpenFiles", START_PAGE_NOT_HANDLED, 0},
        {page, "message:GetRecentOpenFiles", START_PAGE_NOT_HANDLED, 0},
        {page, "Message :GetRecentOpenFiles", START_PAGE_NOT_HANDLED, 0},
        {page, "Message:getrecentopenfiles", START_PAGE_NOT_HANDLED, 0},
        {page, "Message:GetRecentOpenFiles ", START_PAGE_NOT_HANDLED, 0},
        {page, "Message:", START_PAGE_NOT_HANDLED, 0},
        {page, "", START_PAGE_NOT_HANDLED, 0},
        {page + "?x", "Message:GetRecentOpenFiles", START_PAGE_NOT_HANDLED, 0},
        {"client://qelt/template/preview/txt.html", "Message:OpenProjectFile", START_PAGE_NOT_HANDLED, 0},
        {"https://example.com/start_page/welcome.html", "Message:GetRecentOpenFiles", START_PAGE_NOT_HANDLED, 0},
        {"", "Message:GetRecentOpenFiles", START_PAGE_NOT_HANDLED, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url + " " + c.request);
        const START_PAGE_REQUEST request = read_start_page_request(c.url, c.request, 2);
        EXPECT_EQ(request.action, c.action);
        if (c.action == START_PAGE_OPEN_RECENT) {
            EXPECT_EQ(request.recent_index, c.index);
        }
        if (c.action != START_PAGE_NOT_HANDLED) {
            // The 8 is the length of "Message:"; the command keeps everything after it, including
            // the number of a recent file.
            EXPECT_EQ(request.command, std::string(c.request).substr(8));
        }
    }
}

TEST(StartPageRequest, NoRecentProjectsOpenNothing) {
    // With a count of 0 even the first entry is out of range.
    EXPECT_EQ(read_start_page_request(start_page_url, "Message:OpenRecentFile:1", 0).action, START_PAGE_NOT_HANDLED);
}

TEST(StartPageRequest, RecentFilesAsJson) {
    EXPECT_EQ(recent_files_json({}), "[]");
    // Only quotes and backslashes are escaped here; the Chinese characters stay as UTF-8, unlike
    // in the script literals, which are pure ASCII.
    EXPECT_EQ(recent_files_json({"/home/a/项目.qpr", "/tmp/b \"c\".qpr", "/x\\y"}),
              R"(["/home/a/项目.qpr","/tmp/b \"c\".qpr","/x\\y"])");
}

}  // namespace
}  // namespace qelt::browser
