// Writes the benchmarks' generated presentation to a file, for outside programs to be timed on it:
//   qelt_pptx_bench_presentation <file> [slides] [preview]
// With "preview", the richer slides of the preview benchmark.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string_view>

#include "presentation_generator.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <file> [slides] [preview]\n", argv[0]);
        return 2;
    }
    const int slides = argc > 2 ? std::atoi(argv[2]) : 1000;
    const bool preview = argc > 3 && std::string_view(argv[3]) == "preview";
    const qelt::bench::GENERATED_PACKAGE presentation =
        preview ? qelt::bench::make_preview_pptx(slides) : qelt::bench::make_large_pptx(slides);
    std::ofstream out(argv[1], std::ios::binary);
    out.write(presentation.bytes.data(), static_cast<std::streamsize>(presentation.bytes.size()));
    std::printf("%zu bytes packed, %zu unpacked\n", presentation.bytes.size(), presentation.unpacked_size);
    return out ? 0 : 1;
}
