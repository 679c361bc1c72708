/*
 * Checks CFmlaEvaluator, which computes the guide formulas of shape geometry. Guides are defined
 * first as name and formula text, and a formula is computed only when something asks for it, with
 * the results kept in a CCache made for that evaluator. A failure arrives as a CFormulaError whose
 * message the tables compare. GuideSet ties the formula texts to the evaluator, and check_formulas
 * runs a table against one set.
 */
#include "preview/guide_formula.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace qelt {
namespace {

using Guides = std::vector<std::pair<std::string, std::string>>;

// A row expects either a value or an error. When the error text is set, the expected value is not
// looked at.
struct FormulaCase {
    const char* formula;
    double expected;            // compared within 1e-6; NaN expects NaN
    const char* error = "";     // the message when the formula fails
};

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The guides live as long as the evaluator that views their formulas.
struct GuideSet {
    // The loop must run over the member, not the parameter, which has been moved from and ends
    // with the constructor. The list must not change afterwards either: growing it could move the
    // strings that the evaluator views.
    explicit GuideSet(Guides list) : guides(std::move(list)) {
        for (const auto& [name, formula] : guides)
            evaluator.define_guide(name, formula);
    }
    // Declared before the evaluator so that it is built first and destroyed last.
    Guides guides;
    CFmlaEvaluator evaluator;
};

void check_formulas(const Guides& guides, std::span<const FormulaCase> cases) {
    const GuideSet set(guides);
    for (const FormulaCase& c : cases) {
        SCOPED_TRACE(c.formula);
        // A new cache for each row keeps a guide's value from an earlier row out of this one, so
        // the rows do not depend on their order.
        CFmlaEvaluator::CCache cache(set.evaluator);
        // An empty string starts with the terminating zero, so this is true only for rows that
        // name an error.
        if (*c.error) {
            try {
                set.evaluator.evaluate_formula(cache, c.formula);
                ADD_FAILURE() << "no failure";
            } catch (const CFormulaError& error) {
                EXPECT_STREQ(error.what(), c.error);
            }
            continue;
        }
        const double value = set.evaluator.evaluate_formula(cache, c.formula);
        // NaN equals nothing, itself included, and the difference of two infinities is NaN, so
        // neither would pass the tolerance check below.
        if (std::isnan(c.expected))
            EXPECT_TRUE(std::isnan(value)) << value;
        else if (std::isinf(c.expected))
            EXPECT_EQ(value, c.expected);
        else
            EXPECT_NEAR(value, c.expected, 1e-6);
    }
}

TEST(GuideFormulaTest, EvaluatesEachOperator) {
    const FormulaCase cases[] = {
        {"*/ 6 4 3", 8},          {"*/ 5 0 0", 5},           {"*/ 5 g g", 5},
        {"*/ 5 0 0.0", kNaN},     {"+- 1 2 4", -1},          {"+/ 1 2 4", 0.75},
        {"+/ 1 2 0", kInfinity},  {"?: -1 bad 7", 7},        {"?: 1 7 bad", 7},
        {"?: 0 bad 7", 7},        {"abs -3", 3},             {"at2 1 1", 2700000},
        {"at2 -1 0", 10800000},   {"cat2 10 3 4", 6},        {"sat2 10 3 4", 8},
        {"cos 100 5400000", 0},   {"cos 100 0", 100},        {"sin 100 5400000", 100},
        {"tan 1 2700000", 1},     {"max 1 2", 2},            {"max 2 1", 2},
        {"min 1 2", 1},           {"min 2 1", 1},            {"mod 3 4 12", 13},
        {"pin 0 -5 10", 0},       {"pin 0 15 10", 10},       {"pin 0 5 10", 5},
        {"sqrt 16", 4},           {"sqrt -1", kNaN},         {"val 5", 5},
        {"val -2.5", -2.5},       {"val 12abc", 12},         {"val 1e3", 1000},
    };
    check_formulas({}, cases);
}

TEST(GuideFormulaTest, RefusesUnknownExpressionsAndArguments) {
    // The operator is case-sensitive and the arguments are separated by exactly one space, so a
    // doubled, leading or trailing space is refused. A number starts with a digit, or with a minus
    // and a digit; anything else is looked up as a guide. An overflowing number is an error, not
    // infinity.
    const FormulaCase cases[] = {
        {"val  5", 0, "Incorrect expression."},   {"val 5 ", 0, "Incorrect expression."},
        {" val 5", 0, "Incorrect expression."},   {"VAL 5", 0, "Incorrect expression."},
        {"", 0, "Incorrect expression."},         {"val", 0, "Incorrect expression."},
        {"val 1 2", 0, "Incorrect expression."},  {"+- 1 2 3 4", 0, "Incorrect expression."},
        {"+- 1 2 3 4 5 6 7 8", 0, "Incorrect expression."}, {"frobnicate 1", 0, "Incorrect expression."},
        {"val +5", 0, "Incorrect argument."},     {"val .5", 0, "Incorrect argument."},
        {"val -x", 0, "Incorrect argument."},     {"val -", 0, "Incorrect argument."},
        {"val w", 0, "Incorrect argument."},      {"val wd2", 0, "Incorrect argument."},
        {"val 1e999", 0, "Incorrect argument."},  {"?: 1 bad 7", 0, "Incorrect argument."},
        {"*/ 5 g h", 0, "Incorrect argument."},
    };
    check_formulas({}, cases);
}

TEST(GuideFormulaTest, ResolvesGuidesLazilyAndCatchesRecursion) {
    // The first definition of a repeated name counts, so twice is 1. A guide may use one defined
    // after it, as early does with g1, and the last row gives 3 + 1 - 3 = 1.
    const Guides guides = {
        {"a", "val b"},  {"b", "val a"},       {"self", "+- self 1 0"}, {"early", "val g1"},
        {"g1", "val 3"}, {"twice", "val 1"},   {"twice", "val 2"},      {"broken", "val nothing"},
        {"uses_broken", "?: 1 4 broken"},
    };
    const FormulaCase cases[] = {
        {"val a", 0, "Recursive calculation."},
        {"val self", 0, "Recursive calculation."},
        {"val early", 3},
        {"val twice", 1},
        {"val broken", 0, "Incorrect argument."},
        {"val uses_broken", 4},
        {"+- early twice g1", 1},
    };
    check_formulas(guides, cases);
}

TEST(GuideFormulaTest, EvaluatesEachGuideOnceAndKeepsItsValue) {
    // Each guide names the next one twice: without the cache this chain would take 2^60 steps.
    Guides guides;
    for (int i = 0; i < 60; ++i)
        guides.emplace_back("g" + std::to_string(i), "+- g" + std::to_string(i + 1) + " g" + std::to_string(i + 1) + " 0");
    guides.emplace_back("g60", "val 1");
    const GuideSet set(guides);
    CFmlaEvaluator::CCache cache(set.evaluator);
    // Each guide doubles the next, from 1 at g60 to 2 to the power of 60 at g0. Powers of two are
    // exact in a double, so plain equality holds.
    EXPECT_EQ(set.evaluator.evaluate_argument(cache, "g0"), std::ldexp(1.0, 60));
    EXPECT_EQ(set.evaluator.evaluate_argument(cache, "g59"), 2);
}

TEST(GuideFormulaTest, LimitsTheNestingOfGuides) {
    // g0 names g1 and so on; the last guide is a number.
    const auto chain = [](int length) {
        // A chain of a given length has exactly that many guides, g0 up to g(length - 1), so
        // evaluating g0 nests as deep as the length.
        Guides guides;
        for (int i = 0; i + 1 < length; ++i)
            guides.emplace_back("g" + std::to_string(i), "val g" + std::to_string(i + 1));
        guides.emplace_back("g" + std::to_string(length - 1), "val 7");
        return guides;
    };
    const GuideSet deepest(chain(CFmlaEvaluator::kMaxNesting));
    CFmlaEvaluator::CCache cache(deepest.evaluator);
    EXPECT_EQ(deepest.evaluator.evaluate_argument(cache, "g0"), 7);

    const GuideSet too_deep(chain(CFmlaEvaluator::kMaxNesting + 1));
    CFmlaEvaluator::CCache failing(too_deep.evaluator);
    try {
        too_deep.evaluator.evaluate_argument(failing, "g0");
        ADD_FAILURE() << "no failure";
    } catch (const CFormulaError& error) {
        EXPECT_STREQ(error.what(), "Guides nested too deeply.");
    }
    // The guides that failed are evaluated again from a shallower start, in the same run.
    EXPECT_EQ(too_deep.evaluator.evaluate_argument(failing, "g1"), 7);
    // This works only after g1: its value is now in the cache, so g0 needs one step instead of the
    // whole chain.
    EXPECT_EQ(too_deep.evaluator.evaluate_argument(failing, "g0"), 7);

    // Far beyond the limit the chain still fails cleanly instead of overflowing the stack.
    const GuideSet very_deep(chain(200000));
    CFmlaEvaluator::CCache deep_cache(very_deep.evaluator);
    EXPECT_THROW(very_deep.evaluator.evaluate_argument(deep_cache, "g0"), CFormulaError);
}

}  // namespace
}  // namespace qelt
