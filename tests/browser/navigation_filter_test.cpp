/*
 * Checks which addresses a view may navigate to and how views are made through a replaceable
 * factory. An address passes if it is a web address or begins with one of the prefixes given to
 * the view. The installed factory is shared state, so its test starts by clearing it and clears it
 * again at the end.
 */
#include "browser/web_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qelt::browser {
namespace {

TEST(NavigationFilter, AllowsTheWebAndTheViewsOwnPagesOnly) {
    // The closing slash is part of the rule: it keeps "1f0/" from passing as a page below "1f/".
    const std::vector<std::string> own = {"client://qelt/preview/1f/"};
    struct Case {
        const char* url;
        bool allowed;
    };
    const Case cases[] = {
        {"http://example.com/", true},
        {"https://example.com/a?b#c", true},
        {"HTTPS://example.com/", true},
        {"Http://example.com/", true},
        {"client://qelt/preview/1f/index.html", true},
        {"client://qelt/preview/1f/", true},
        // Another panel's pages, the program's other pages, a prefix without its folder.
        {"client://qelt/preview/1f0/index.html", false},
        {"client://qelt/preview/2a/index.html", false},
        {"client://qelt/template/preview/txt.html", false},
        {"client://qelt/preview/1f", false},
        {"CLIENT://qelt/preview/1f/index.html", false},
        // Other schemes, and texts that only look like the web.
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"data:text/html,<p>x</p>", false},
        {"about:blank", false},
        {"blob:https://example.com/1", false},
        {"ftp://example.com/", false},
        {"http:", false},
        {"https:/example.com", false},
        {" https://example.com/", false},
        {"xhttps://example.com/", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(is_allowed_navigation(c.url, own), c.allowed);
    }
}

TEST(NavigationFilter, AViewWithoutPrefixesGoesOnlyToTheWebAndAnEmptyPrefixAllowsNothing) {
    const std::vector<std::string> none;
    EXPECT_TRUE(is_allowed_navigation("https://example.com/", none));
    EXPECT_FALSE(is_allowed_navigation("client://qelt/start_page/welcome.html", none));
    const std::vector<std::string> empty = {""};
    // Every text begins with the empty string, so a plain prefix comparison would let this address
    // through.
    EXPECT_FALSE(is_allowed_navigation("file:///etc/passwd", empty));
    EXPECT_FALSE(is_allowed_navigation("client://qelt/x.html", empty));
    // One matching prefix is enough, whatever its position: "b/" is found although "a/" comes
    // first.
    const std::vector<std::string> two = {"client://qelt/a/", "client://qelt/b/"};
    EXPECT_TRUE(is_allowed_navigation("client://qelt/b/x.html", two));
    EXPECT_FALSE(is_allowed_navigation("client://qelt/c/x.html", two));
}

TEST(WebViewFactory, MakesNothingWithoutTheModuleAndHandsTheRequestToTheInstalledFactory) {
    // An empty function stands for no factory, and make_web_view then returns null.
    install_web_view_factory({});
    EXPECT_EQ(make_web_view(nullptr, true, {"client://qelt/a/"}), nullptr);

    bool asked_bridge = false;
    std::vector<std::string> asked_prefixes;
    // Records its arguments and returns null, so the test needs neither a window nor a real view.
    install_web_view_factory([&](wxWindow*, bool bridge, std::vector<std::string> prefixes) -> std::unique_ptr<CWebView> {
        asked_bridge = bridge;
        asked_prefixes = std::move(prefixes);
        return nullptr;
    });
    make_web_view(nullptr, true, {"client://qelt/a/"});
    EXPECT_TRUE(asked_bridge);
    EXPECT_EQ(asked_prefixes, std::vector<std::string>{"client://qelt/a/"});
    // The factory refers to local variables of this test and must be gone before they are.
    install_web_view_factory({});
    EXPECT_EQ(make_web_view(nullptr, false, {}), nullptr);
}

}  // namespace
}  // namespace qelt::browser
