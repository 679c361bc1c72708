/*
 * Evaluates the guide formulas of DrawingML shapes, which are blank-separated texts of an operator
 * and its arguments. The evaluator keeps formulas by name id and computes them on demand: an
 * operator asks the cache for an argument, and an argument that names a guide leads back into
 * evaluate_guide. This recursion is bounded by the state and depth kept in the cache, which also
 * holds finished values. Faults are thrown as CFormulaError, and the cache is put back in order on
 * the way out.
 */
#include "preview/guide_formula.h"

#include "office/xml_text.h"

#include <array>
#include <cmath>
#include <map>
#include <span>
#include <utility>

namespace qelt {

namespace {

using Tokens = std::span<const std::string_view>;
using Cache = CFmlaEvaluator::CCache;
using Operation = double (*)(Cache& cache, Tokens tokens);

constexpr double kPi = 3.141592653589793;
// A right angle is 5400000 units, which this factor turns into half of pi.
constexpr double kRadiansPerUnit = kPi / 10800000;  // units of 60000ths of a degree
constexpr double kUnitsPerRadian = 10800000 / kPi;

// The guide operators by (name, token count with the operator itself).
const std::map<std::pair<std::string_view, std::size_t>, Operation>& fmla_operator_table() {
    // With the count in the key, a wrong number of arguments fails like an unknown operator: "sin
    // 5" finds no entry. Operators fetch their own arguments, so "?:" evaluates only the branch it
    // takes and a fault in the other goes unnoticed.
    static const std::map<std::pair<std::string_view, std::size_t>, Operation> table{
        {{"*/", 4},
         [](Cache& cache, Tokens t) {
             // Equal texts cancel without being evaluated: "*/ x g g" is x whatever g is.
             const double x = cache.argument(t[1]);
             if (t[2] == t[3]) return x;
             const double y = cache.argument(t[2]);
             return x * y / cache.argument(t[3]);
         }},
        {{"+-", 4},
         [](Cache& cache, Tokens t) {
             // Here and below, locals fix the order in which arguments are evaluated, which the
             // language leaves open within a single expression.
             const double x = cache.argument(t[1]);
             const double y = cache.argument(t[2]);
             return (x + y) - cache.argument(t[3]);
         }},
        {{"+/", 4},
         [](Cache& cache, Tokens t) {
             const double x = cache.argument(t[1]);
             const double y = cache.argument(t[2]);
             return (x + y) / cache.argument(t[3]);
         }},
        {{"?:", 4},
         [](Cache& cache, Tokens t) { return cache.argument(t[1]) > 0 ? cache.argument(t[2]) : cache.argument(t[3]); }},
        {{"abs", 2}, [](Cache& cache, Tokens t) { return std::fabs(cache.argument(t[1])); }},
        {{"at2", 3},
         [](Cache& cache, Tokens t) {
             const double x = cache.argument(t[1]);
             // The first argument is the horizontal side: "at2 1 1" is 45 degrees, or 2700000.
             return std::atan2(cache.argument(t[2]), x) * kUnitsPerRadian;
         }},
        {{"cat2", 4},
         [](Cache& cache, Tokens t) {
             const double x = cache.argument(t[1]);
             const double y = cache.argument(t[2]);
             // The cosine of the angle whose sides are y and the third argument: "cat2 10 3 4"
             // gives 6, and "sat2 10 3 4" gives 8.
             return x * std::cos(std::atan2(cache.argument(t[3]), y));
         }},
        {{"cos", 3},
         [](Cache& cache, Tokens t) {
             const double x = cache.argument(t[1]);
             return x * std::cos(cache.argument(t[2]) * kRadiansPerUnit);
         }},
        {{"max", 3},
         [](Cache& cache, Tokens t) {
             const double x = cache.argument(t[1]);
             const double y = cache.argument(t[2]);
             return x > y ? x : y;
         }},
        {{"min", 3},
         [](Cache& cache, Tokens t) {
             const double x = cache.argument(t[1]);
             const double y = cache.argument(t[2]);
             return x < y ? x : y;
         }},
        {{"mod", 4},
         [](Cache& cache, Tokens t) {
             const double x = cache.argument(t[1]);
             const double y = cache.argument(t[2]);
             const double z = cache.argument(t[3]);
             // Despite its name no remainder but the length of a vector: "mod 3 4 0" is 5.
             return std::sqrt(x * x + y * y + z * z);
         }},
        {{"pin", 4},
         [](Cache& cache, Tokens t) {
             const double x = cache.argument(t[1]);
             const double y = cache.argument(t[2]);
             const double z = cache.argument(t[3]);
             // The middle argument is held between the outer two, so "pin 0 150 100" gives 100.
             // The lower limit is tested first and wins if the limits are reversed.
             if (x > y) return x;
             return z < y ? z : y;
         }},
        {{"sat2", 4},
         [](Cache& cache, Tokens t) {
             const double x = cache.argument(t[1]);
             const double y = cache.argument(t[2]);
             return x * std::sin(std::atan2(cache.argument(t[3]), y));
         }},
        {{"sin", 3},
         [](Cache& cache, Tokens t) {
             const double x = cache.argument(t[1]);
             return x * std::sin(cache.argument(t[2]) * kRadiansPerUnit);
         }},
        {{"sqrt", 2}, [](Cache& cache, Tokens t) { return std::sqrt(cache.argument(t[1])); }},
        {{"tan", 3},
         [](Cache& cache, Tokens t) {
             const double x = cache.argument(t[1]);
             return x * std::tan(cache.argument(t[2]) * kRadiansPerUnit);
         }},
        {{"val", 2}, [](Cache& cache, Tokens t) { return cache.argument(t[1]); }},
    };
    return table;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_number_token(std::string_view token) {
    // Reads the first character unchecked, so the token must not be empty; evaluate_argument sees
    // to that. "-5" counts as a number, while "-x" and ".5" are taken for guide names.
    return is_digit(token[0]) || (token[0] == '-' && token.size() > 1 && is_digit(token[1]));
}

}  // namespace

void CFmlaEvaluator::define_guide(std::string_view name, std::string_view formula) {
    const std::uint32_t id = names_.get_word_id(name, true);
    if (formulas_.size() <= id) formulas_.resize(id + 1);
    // The first definition of a name stays; later ones are ignored.
    if (!formulas_[id]) formulas_[id] = formula;
}

double CFmlaEvaluator::evaluate_formula(CCache& cache, std::string_view formula) const {
    // No operator takes more than three arguments, so a fifth token already makes the formula
    // unknown.
    std::array<std::string_view, 4> tokens;
    std::size_t count = 0;
    if (!formula.empty()) {
        for (std::size_t start = 0;; ++count) {
            // Tested before the store, so a fifth token throws instead of writing past the array.
            if (count == tokens.size()) throw CFormulaError("Incorrect expression.");
            const std::size_t space = formula.find(' ', start);
            // Each blank separates, so two in a row produce an empty token: "val  5" has three
            // tokens and matches no operator.
            tokens[count] = formula.substr(start, space - start);
            if (space == std::string_view::npos) {
                // The break skips the loop's own increment, so the last token is counted here.
                ++count;
                break;
            }
            start = space + 1;
        }
    }
    const auto& table = fmla_operator_table();
    const auto found = count == 0 ? table.end() : table.find({tokens[0], count});
    if (found == table.end()) throw CFormulaError("Incorrect expression.");
    return found->second(cache, Tokens(tokens.data(), count));
}

double CFmlaEvaluator::evaluate_argument(CCache& cache, std::string_view token) const {
    if (token.empty()) throw CFormulaError("Incorrect argument.");
    if (is_number_token(token)) {
        const auto number = parse_double(token);
        // A token that begins like a number is not tried as a guide name, even when it fails to
        // parse.
        if (!number) throw CFormulaError("Incorrect argument.");
        return *number;
    }
    const std::uint32_t id = names_.find_word_id(token);
    if (id == 0) throw CFormulaError("Incorrect argument.");
    return evaluate_guide(cache, id);
}

double CFmlaEvaluator::evaluate_guide(CCache& cache, std::uint32_t id) const {
    // Sized for every guide at the first use, so that no entry moves while formulas run.
    if (cache.entries_.size() <= id) cache.entries_.resize(formulas_.size());
    CCache::Entry& entry = cache.entries_[id];
    // A guide shared by several formulas is computed once per cache.
    if (entry.state == CCache::State::finished) return entry.value;
    // If a is "val b" and b is "val a", asking for a marks both and then meets a again, which ends
    // here instead of recursing without end.
    if (entry.state == CCache::State::evaluating) throw CFormulaError("Recursive calculation.");
    if (id >= formulas_.size() || !formulas_[id]) throw CFormulaError("Incorrect argument.");
    // The depth counts the guides now being evaluated in this cache, so a long chain without a
    // cycle cannot exhaust the stack.
    if (cache.depth_ >= kMaxNesting) throw CFormulaError("Guides nested too deeply.");
    // Marked before the formula runs, or the recursion test above could not see this guide.
    entry.state = CCache::State::evaluating;
    ++cache.depth_;
    double value = 0;
    try {
        value = evaluate_formula(cache, *formulas_[id]);
    } catch (...) {
        // A guide that failed is evaluated again when it is needed later: it may succeed from a
        // shallower depth.
        --cache.depth_;
        cache.entries_[id].state = CCache::State::absent;
        throw;
    }
    --cache.depth_;
    cache.entries_[id] = {CCache::State::finished, value};
    return value;
}

}  // namespace qelt
