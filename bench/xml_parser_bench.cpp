// Parser speed on the main part of a large Word document: some 1,700 pages of paragraphs, runs
// with formatting, fields, lists and tables, about 20 MB of XML, generated here.

#include "office/xml_document.h"
#include "word_document_generator.h"

#include <benchmark/benchmark.h>

#include <string>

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

}  // namespace
}  // namespace qelt
