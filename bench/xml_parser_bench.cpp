// Parser speed on the main part of a large Word document: about 500 pages of paragraphs, runs
// with formatting, fields and tables, some 20 MB of XML, generated here.

#include "office/xml_document.h"

#include <benchmark/benchmark.h>

#include <string>

namespace qelt {
namespace {

void append_paragraph(std::string& xml, int index) {
    xml += "<w:p w14:paraId=\"1A2B3C4D\" w:rsidR=\"00AB12CD\" w:rsidRDefault=\"00AB12CD\"><w:pPr>"
           "<w:pStyle w:val=\"BodyText\"/><w:spacing w:after=\"120\" w:line=\"276\" w:lineRule=\"auto\"/>"
           "<w:jc w:val=\"both\"/></w:pPr>";
    for (int run = 0; run < 4; ++run) {
        xml += "<w:r w:rsidRPr=\"00CD34EF\"><w:rPr><w:rFonts w:ascii=\"Calibri\" w:hAnsi=\"Calibri\" "
               "w:eastAsia=\"宋体\"/>";
        if (run % 2 == 1) xml += "<w:b/><w:bCs/>";
        xml += "<w:sz w:val=\"22\"/><w:szCs w:val=\"22\"/></w:rPr><w:t xml:space=\"preserve\">";
        xml += "Paragraph " + std::to_string(index) + " run " + std::to_string(run) +
               ": the quick brown fox jumps over the lazy dog &amp; 敏捷的棕色狐狸跳过了懒狗。 </w:t></w:r>";
    }
    xml += "<w:bookmarkStart w:id=\"" + std::to_string(index) + "\" w:name=\"_Toc" + std::to_string(index) +
           "\"/><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\"> PAGE "
           "</w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r><w:bookmarkEnd w:id=\"" +
           std::to_string(index) + "\"/></w:p>\n";
}

void append_table(std::string& xml, int index) {
    xml += "<w:tbl><w:tblPr><w:tblStyle w:val=\"TableGrid\"/><w:tblW w:w=\"0\" w:type=\"auto\"/></w:tblPr>"
           "<w:tblGrid><w:gridCol w:w=\"3000\"/><w:gridCol w:w=\"3000\"/><w:gridCol w:w=\"3000\"/></w:tblGrid>";
    for (int row = 0; row < 3; ++row) {
        xml += "<w:tr>";
        for (int cell = 0; cell < 3; ++cell) {
            xml += "<w:tc><w:tcPr><w:tcW w:w=\"3000\" w:type=\"dxa\"/></w:tcPr><w:p><w:r><w:t>Cell " +
                   std::to_string(index) + "." + std::to_string(row) + "." + std::to_string(cell) +
                   "</w:t></w:r></w:p></w:tc>";
        }
        xml += "</w:tr>";
    }
    xml += "</w:tbl>\n";
}

std::string make_document_xml(std::size_t target_size) {
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
        "xmlns:w14=\"http://schemas.microsoft.com/office/word/2010/wordml\"><w:body>\n";
    for (int index = 0; xml.size() < target_size; ++index) {
        append_paragraph(xml, index);
        if (index % 25 == 24) append_table(xml, index);
    }
    xml += "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/></w:sectPr></w:body></w:document>";
    return xml;
}

void BM_ParseLargeDocumentXml(benchmark::State& state) {
    static const std::string xml = make_document_xml(20u << 20);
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
