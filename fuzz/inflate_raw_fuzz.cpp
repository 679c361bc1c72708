// Inflates any bytes, with and without an output limit, and checks that deflating them and
// inflating the result gives them back.
#include "base/compression.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> out;
    qelt::inflate_raw(out, data, size);
    if (qelt::inflate_raw(out, data, size, 100) == qelt::inflate_ok && out.size() > 100) std::abort();
    if (out.size() > 101) std::abort();

    std::vector<std::uint8_t> compressed;
    if (!qelt::deflate_buffer(compressed, data, size)) std::abort();
    if (qelt::inflate_raw(out, compressed.data(), compressed.size(), size) != qelt::inflate_ok) std::abort();
    if (out != std::vector<std::uint8_t>(data, data + size)) std::abort();
    return 0;
}
