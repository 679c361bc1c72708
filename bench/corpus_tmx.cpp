/*
 * Gives benchmarks TMX files on disk: construction writes and measures one, destruction deletes
 * it, and the shared corpus file is built once through the same class.
 */
#include "corpus_tmx.h"

#include <unistd.h>

#include <system_error>

#include "synthetic_corpus.h"

namespace qelt::bench {

CTemporaryTmx::CTemporaryTmx(const std::string& name, const std::function<void(std::ofstream&)>& write) {
    // The process id keeps benchmark programs running at the same time from overwriting each
    // other's file.
    path_ = std::filesystem::temp_directory_path() / ("qelt_" + name + "_" + std::to_string(::getpid()) + ".tmx");
    std::ofstream out(path_, std::ios::binary);
    write(out);
    // Closing flushes what the stream still buffers; measured earlier, the size could come out
    // short.
    out.close();
    size_ = std::filesystem::file_size(path_);
}

CTemporaryTmx::~CTemporaryTmx() {
    // With an error code, a failed removal is ignored instead of throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
}

const CTemporaryTmx& corpus_tmx() {
    static const CTemporaryTmx file("tmx_corpus", [](std::ofstream& out) {
        const Corpus& pairs = corpus();
        out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tmx version=\"1.4\">\n"
               "<header creationtool=\"bench\" srclang=\"en-US\" segtype=\"sentence\"/>\n<body>\n";
        for (std::size_t i = 0; i < pairs.sources.size(); ++i) {
            out << "<tu>\n<tuv xml:lang=\"en-US\"><seg>" << pairs.sources[i] << "</seg></tuv>\n<tuv xml:lang=\"zh-CN\"><seg>"
                << pairs.targets[i] << "</seg></tuv>\n</tu>\n";
        }
        out << "</body>\n</tmx>\n";
    });
    return file;
}

bool choose_english_to_chinese(const std::vector<std::u16string>&, int& source, int& target) {
    source = 0;
    target = 1;
    return true;
}

}  // namespace qelt::bench
