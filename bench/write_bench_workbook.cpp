// Writes the benchmarks' generated workbook to a file, for outside readers to be timed on it:
//   qelt_xlsx_bench_workbook <file> [cells]
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "excel_workbook_generator.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <file> [cells]\n", argv[0]);
        return 2;
    }
    const int cells = argc > 2 ? std::atoi(argv[2]) : 500000;
    const qelt::bench::GENERATED_PACKAGE workbook = qelt::bench::make_large_xlsx(cells);
    std::ofstream out(argv[1], std::ios::binary);
    out.write(workbook.bytes.data(), static_cast<std::streamsize>(workbook.bytes.size()));
    std::printf("%zu bytes packed, %zu unpacked\n", workbook.bytes.size(), workbook.unpacked_size);
    return out ? 0 : 1;
}
