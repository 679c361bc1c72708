// Rendering a million doubles through four number formats (fixed with grouping, scientific, a
// fraction and a date with time), against std::to_chars writing the same values in fixed notation.

#include <benchmark/benchmark.h>

#include <charconv>
#include <random>
#include <string>
#include <vector>

#include "formats/excel/xlsx_number_format.h"

namespace qelt {
namespace {

constexpr int kValues = 1000000;

// Values a workbook holds: amounts, ratios and serials of dates with times.
const std::vector<double>& values() {
    static const std::vector<double> all = [] {
        std::mt19937_64 random(29);
        std::uniform_real_distribution<double> amounts(-1e6, 1e6);
        std::uniform_real_distribution<double> serials(1, 60000);
        std::vector<double> numbers(kValues);
        for (int i = 0; i < kValues; ++i)
            numbers[i] = i % 2 == 0 ? amounts(random) : serials(random);
        return numbers;
    }();
    return all;
}

void BM_ToCharsFixed(benchmark::State& state) {
    char buffer[64];
    for (auto _ : state) {
        std::size_t written = 0;
        for (const double x : values())
            written += static_cast<std::size_t>(
                std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed, 2).ptr - buffer);
        benchmark::DoNotOptimize(written);
    }
    state.SetItemsProcessed(state.iterations() * kValues);
}

void BM_FormatNumberBySection(benchmark::State& state, const char* code) {
    const CXlsxNumberFormat format(code);
    const NUMBER_FORMAT_SECTION& section = format.sections.front();
    for (auto _ : state) {
        std::size_t written = 0;
        for (const double x : values())
            written += format_number_by_section(x, section).value_or(std::string()).size();
        benchmark::DoNotOptimize(written);
    }
    state.SetItemsProcessed(state.iterations() * kValues);
}

BENCHMARK(BM_ToCharsFixed)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FormatNumberBySection, grouped, "#,##0.00")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FormatNumberBySection, scientific, "0.00E+00")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FormatNumberBySection, fraction, "# ?/?")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FormatNumberBySection, date_time, "m/d/yyyy h:mm")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qelt
