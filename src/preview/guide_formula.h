#pragma once
// The shape-guide formulas of custom geometry: named guides ("a:gd" name and "fmla") whose
// formulas combine numbers and other guides with the seventeen operators of the DrawingML guide
// language. Guides are evaluated on first use and remembered for the rest of one path.

#include "textcore/vocabulary_table.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace qelt {

// A formula or argument that cannot be evaluated: "Incorrect expression.", "Incorrect argument.",
// "Recursive calculation." or "Guides nested too deeply.".
class CFormulaError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class CFmlaEvaluator {
public:
    // A chain of guides that each name the next is followed this deep at most, so that a crafted
    // chain cannot exhaust the stack.
    static constexpr int kMaxNesting = 1000;

    // The guide values of one evaluation run: finished guides keep their value, a guide whose
    // formula is being evaluated has an entry without one.
    class CCache {
    public:
        explicit CCache(const CFmlaEvaluator& evaluator) : evaluator_(evaluator) {}
        // The value of one argument token through the cache's evaluator.
        double argument(std::string_view token) { return evaluator_.evaluate_argument(*this, token); }

    private:
        friend class CFmlaEvaluator;
        enum class State : std::uint8_t { absent, evaluating, finished };
        struct Entry {
            State state = State::absent;
            double value = 0;
        };
        const CFmlaEvaluator& evaluator_;
        std::vector<Entry> entries_;  // by guide id
        int depth_ = 0;
    };

    // Defines a guide; a name defined before keeps its first formula. The formula text must
    // outlive the evaluator.
    void define_guide(std::string_view name, std::string_view formula);

    // The value of a formula ("*/ w 1 2"); throws CFormulaError.
    double evaluate_formula(CCache& cache, std::string_view formula) const;
    // The value of one token: a number ("12", "-3.5"; the rest after the number is ignored) or a
    // guide name. Throws CFormulaError.
    double evaluate_argument(CCache& cache, std::string_view token) const;

private:
    double evaluate_guide(CCache& cache, std::uint32_t id) const;

    CDynamicVocabulyTable names_;
    std::vector<std::optional<std::string_view>> formulas_;  // by guide id
};

}  // namespace qelt
