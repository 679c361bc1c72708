// bzip2 files as the archive reader opens them, with a small output limit so that a short input
// that inflates hugely ends early.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "dictionary/stardict_archive.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::vector<std::uint8_t> bytes(data, data + size);
    std::FILE* file = fmemopen(bytes.data(), bytes.size(), "rb");
    if (file == nullptr) return 0;
    std::vector<std::uint8_t> out;
    constexpr std::uint64_t limit = 1 << 20;
    qelt::CInflateBudget budget(0, {0, limit, limit});
    if (qelt::read_bzip2_file(file, out, budget) && out.size() > limit) std::abort();
    std::fclose(file);
    return 0;
}
