// Parser speed on the main part of a large Word document: some 1,700 pages of paragraphs, runs
// with formatting, fields, lists and tables, about 20 MB of XML, generated here; the strict UTF-8
// check the parse makes of that part, alone; and the size of the tree against the part's bytes,
// for that part, for the first sheet of the Excel benchmark's workbook and for the slides of the
// PowerPoint benchmark's presentation (the arena's blocks as the tree budget counts them).

#include "base/inflate_budget.h"
#include "base/zip_archive.h"
#include "excel_workbook_generator.h"
#include "presentation_generator.h"
#include "office/xml_document.h"
#include "textcore/utf8.h"
#include "word_document_generator.h"

#include <benchmark/benchmark.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace qelt {
namespace {

void BM_ParseLargeDocumentXml(benchmark::State& state) {
    static const std::string xml = make_word_document_xml(1700);
    for (auto _ : state) {
        CXmlDocument document;
        const bool ok = document.parse(xml);
        if (!ok) state.SkipWithError("the generated document did not parse");
        benchmark::DoNotOptimize(document.root().children.size());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * xml.size()));
}
BENCHMARK(BM_ParseLargeDocumentXml)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CheckUtf8OfLargeDocumentXml(benchmark::State& state) {
    static const std::string xml = make_word_document_xml(1700);
    for (auto _ : state) {
        const bool valid = is_valid_utf8(xml);
        if (!valid) state.SkipWithError("the generated document is not valid UTF-8");
        benchmark::DoNotOptimize(valid);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * xml.size()));
}
BENCHMARK(BM_CheckUtf8OfLargeDocumentXml)->Unit(benchmark::kMillisecond)->UseRealTime();

// The first sheet of a generated workbook of 500,000 cells, as the Excel processor reads it.
std::string large_sheet_xml() {
    const bench::GENERATED_PACKAGE package = bench::make_large_xlsx(500000);
    CZipArchive archive;
    std::vector<std::uint8_t> part;
    if (open_zip_archive(archive, reinterpret_cast<const std::uint8_t*>(package.bytes.data()), package.bytes.size()))
        archive.read_entry_by_name(part, "xl/worksheets/sheet1.xml");
    return std::string(part.begin(), part.end());
}

// The slide parts of the PowerPoint benchmark's 1,000-slide presentation, each a tree of its own
// as the import parses them.
std::vector<std::string> large_presentation_slides() {
    const bench::GENERATED_PACKAGE package = bench::make_large_pptx(1000);
    CZipArchive archive;
    std::vector<std::string> slides;
    if (!open_zip_archive(archive, reinterpret_cast<const std::uint8_t*>(package.bytes.data()), package.bytes.size()))
        return slides;
    std::vector<std::uint8_t> part;
    for (int n = 1; archive.read_entry_by_name(part, "ppt/slides/slide" + std::to_string(n) + ".xml"); ++n)
        slides.emplace_back(part.begin(), part.end());
    return slides;
}

// Parses each part as its own tree; the bytes of those trees added up, or nothing when one fails.
std::optional<std::uint64_t> tree_bytes_of(const std::vector<std::string>& parts) {
    const std::uint64_t unlimited = std::numeric_limits<std::uint64_t>::max() / 2;
    std::uint64_t tree_bytes = 0;
    for (const std::string& xml : parts) {
        CInflateBudget budget(0, {0, unlimited, unlimited});
        CXmlDocument tree;
        if (!tree.parse(xml, false, &budget)) return std::nullopt;
        tree_bytes += unlimited - budget.left();
    }
    return tree_bytes;
}

// Argument: 0 the Word document's main part, 1 the sheet, 2 the slides.
void BM_TreeBytesPerPartByte(benchmark::State& state) {
    static const std::vector<std::string> document{make_word_document_xml(1700)};
    static const std::vector<std::string> sheet{large_sheet_xml()};
    static const std::vector<std::string> slides = large_presentation_slides();
    const std::vector<std::string>& parts = state.range(0) == 0 ? document : state.range(0) == 1 ? sheet : slides;
    std::uint64_t part_bytes = 0;
    for (const std::string& xml : parts) part_bytes += xml.size();
    std::uint64_t tree_bytes = 0;
    for (auto _ : state) {
        const std::optional<std::uint64_t> bytes = tree_bytes_of(parts);
        if (!bytes || parts.empty()) {
            state.SkipWithError("a part did not parse");
            return;
        }
        tree_bytes = *bytes;
    }
    state.counters["parts"] = static_cast<double>(parts.size());
    state.counters["part_MB"] = static_cast<double>(part_bytes) / 1e6;
    state.counters["tree_MB"] = static_cast<double>(tree_bytes) / 1e6;
    state.counters["tree_per_part"] = static_cast<double>(tree_bytes) / static_cast<double>(part_bytes);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * part_bytes));
}
BENCHMARK(BM_TreeBytesPerPartByte)->ArgName("sheet")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace qelt
