// Writes the benchmark inputs for the reference tools: the counting text (one record per line)
// and the sentence lengths of the 1,000-sentence document pair (one "source target" line each).

#include <fstream>
#include <iostream>

#include "align_wordtools_inputs.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: " << argv[0] << " counting-text.txt lengths.txt\n";
        return 2;
    }
    std::ofstream text(argv[1], std::ios::binary);
    const qelt::bench::CORPUS_SOURCE source(qelt::bench::kCountingPairs);
    for (std::uint64_t i = 0; i < source.get_record_count(); ++i) text << source.get_source_text(i) << '\n';
    std::ofstream lengths(argv[2], std::ios::binary);
    const auto& pair = qelt::bench::document_pair(1000);
    lengths << pair.sources.size() << ' ' << pair.targets.size() << '\n';
    for (const auto& s : pair.sources) lengths << s.size() << ' ';
    lengths << '\n';
    for (const auto& t : pair.targets) lengths << t.size() << ' ';
    lengths << '\n';
    return text && lengths ? 0 : 1;
}
