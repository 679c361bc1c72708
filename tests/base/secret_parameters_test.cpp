/*
 * Checks which parameter names count as secret. A name rule looks for words such as "key" inside
 * the name in any case, and a declared list, when there is one, takes its place entirely.
 */
#include "base/secret_parameters.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace qelt {
namespace {

TEST(SecretParameters, NamesWithKeyWordsInAnyCase) {
    struct Case {
        std::string_view name;
        bool secret;
    };
    const Case cases[] = {
        {"api_key", true},  {"APIKEY", true},     {"Secret", true}, {"access_token", true},
        {"PassWord", true}, {"path", false},      {"model", false}, {"url", false},
        {"monkey", true},   // the rule goes by the word inside the name
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(is_secret_parameter_name(c.name), c.secret);
    }
}

TEST(SecretParameters, ADeclarationReplacesTheNameRule) {
    using NAMES = std::optional<std::vector<std::string>>;
    struct Case {
        const char* what;
        std::string_view name;
        // Absent and empty differ: without a list the name rule decides, while an empty list makes
        // no name secret. That is why the empty case wraps an explicit empty vector; NAMES{} would
        // mean nothing declared.
        NAMES declared;
        bool secret;
    };
    const Case cases[] = {
        {"nothing declared, name says key", "api_key", std::nullopt, true},
        {"nothing declared, plain name", "model", std::nullopt, false},
        {"declared by name", "auth", NAMES{{"auth"}}, true},
        {"declared list leaves a key-like name plain", "max_tokens", NAMES{{"auth"}}, false},
        {"empty list: no secrets at all", "api_key", NAMES{std::vector<std::string>{}}, false},
        {"declared names compare exactly", "Auth", NAMES{{"auth"}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(is_secret_parameter(c.name, c.declared), c.secret);
    }
}

}  // namespace
}  // namespace qelt
