// Writes the search and quality-check benchmark's units for outside tools: the sources one per
// line (for grep) and the pairs as a PO file (for pofilter).
//   qelt_search_bench_units <sources.txt> <units.po>
#include <cstdio>
#include <fstream>
#include <string>

#include "search_qa_units.h"

namespace {

std::string po_string(const std::string& text) {
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <sources.txt> <units.po>\n", argv[0]);
        return 2;
    }
    std::ofstream sources(argv[1], std::ios::binary);
    std::ofstream po(argv[2], std::ios::binary);
    po << "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n\n";
    std::size_t index = 0;
    for (const qelt::bench::BENCH_UNIT& unit : qelt::bench::bench_units()) {
        sources << unit.source << '\n';
        // Repeated sources get a context, as PO files need distinct entries.
        po << "msgctxt \"" << index++ << "\"\nmsgid " << po_string(unit.source) << "\nmsgstr " << po_string(unit.target)
           << "\n\n";
    }
    return sources && po ? 0 : 1;
}
