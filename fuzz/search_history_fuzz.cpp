// Reads arbitrary bytes as the two lists of search.dat and writes back what was read: the reader
// must stop at every cut or overlong length without reading past the data, and what it accepted
// must read back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/binary_io.h"
#include "search/search_history.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qelt::BINARY_READER reader(std::string_view(reinterpret_cast<const char*>(data), size));
    qelt::SEARCH_PARAMETER_LIST first;
    qelt::SEARCH_PARAMETER_LIST second;
    if (qelt::read_parameter_list(reader, first)) qelt::read_parameter_list(reader, second);

    std::string image;
    qelt::write_parameter_list(image, first);
    qelt::write_parameter_list(image, second);
    qelt::BINARY_READER again(image);
    qelt::SEARCH_PARAMETER_LIST first_again;
    qelt::SEARCH_PARAMETER_LIST second_again;
    if (!qelt::read_parameter_list(again, first_again) || !qelt::read_parameter_list(again, second_again)) std::abort();
    if (first_again != first || second_again != second || again.remaining() != 0) std::abort();
    return 0;
}
