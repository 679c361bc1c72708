// Parser speed on the main part of a large Word document: some 1,700 pages of paragraphs, runs
// with formatting, fields, lists and tables, about 20 MB of XML, generated here; the strict UTF-8
// check the parse makes of that part, alone; and the size of the tree against the part's bytes,
// for that part and for the first sheet of the Excel benchmark's workbook (the arena's blocks as
// the tree budget counts them).

#include "base/inflate_budget.h"
#include "base/zip_archive.h"
#include "excel_workbook_generator.h"
#include "office/xml_document.h"
#include "textcore/utf8.h"
#include "word_document_generator.h"

#include <benchmark/benchmark.h>

#include <limits>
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

// Argument: 0 the Word document's main part, 1 the sheet.
void BM_TreeBytesPerPartByte(benchmark::State& state) {
    static const std::string document = make_word_document_xml(1700);
    static const std::string sheet = large_sheet_xml();
    const std::string& xml = state.range(0) == 0 ? document : sheet;
    const std::uint64_t unlimited = std::numeric_limits<std::uint64_t>::max() / 2;
    std::uint64_t tree_bytes = 0;
    for (auto _ : state) {
        CInflateBudget budget(0, {0, unlimited, unlimited});
        CXmlDocument tree;
        if (!tree.parse(xml, false, &budget)) state.SkipWithError("the part did not parse");
        tree_bytes = unlimited - budget.left();
    }
    state.counters["part_MB"] = static_cast<double>(xml.size()) / 1e6;
    state.counters["tree_MB"] = static_cast<double>(tree_bytes) / 1e6;
    state.counters["tree_per_part"] = static_cast<double>(tree_bytes) / static_cast<double>(xml.size());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * xml.size()));
}
BENCHMARK(BM_TreeBytesPerPartByte)->ArgName("sheet")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace qelt
