#pragma once
// A generated Office package written to a file for the processor benchmarks, and the memory
// counters those benchmarks report against the package's size.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <filesystem>
#include <string_view>
#include <vector>

#include "deflated_package.h"
#include "project/file_format_processor.h"

namespace qelt::bench {

// The package in a temporary folder of its own, removed with the object.
class CPackageFile {
public:
    CPackageFile(std::string_view file_name, const GENERATED_PACKAGE& package);
    ~CPackageFile();
    CPackageFile(const CPackageFile&) = delete;
    CPackageFile& operator=(const CPackageFile&) = delete;

    std::filesystem::path folder;
    std::filesystem::path file;
    std::size_t packed_size = 0;
    std::size_t unpacked_size = 0;
};

// Opens the package file with the processor; a failure ends the benchmark with its error text.
bool import_package(CFileFormatProcessor& processor, const CPackageFile& package, benchmark::State& state);

// The processor's records with every unit translated: its text with a marker, its codes where
// they were.
std::vector<CTranslationRecord> translated_records(CFileFormatProcessor& processor);

// Builds the processor's preview page in every iteration; reports the page's size (in MB, and as
// the bytes processed) and returns it.
std::size_t run_preview_pages(CFileFormatProcessor& processor, benchmark::State& state);

// The run's peak resident memory, and what it added to `resident_before`, against the package's
// unpacked size.
void report_memory(benchmark::State& state, const CPackageFile& package, std::size_t resident_before);

}  // namespace qelt::bench
