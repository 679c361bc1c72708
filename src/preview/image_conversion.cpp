#include "preview/image_conversion.h"

#include "platform/folders.h"
#include "platform/limited_child.h"

#include <chrono>
#include <iterator>

namespace qelt {

namespace {

// Far beyond any real picture's conversion; a file that keeps the converter busy this long is
// given up rather than freezing the page.
constexpr std::chrono::seconds kConversionTimeLimit{30};

}  // namespace

std::string convert_image_to_png(std::vector<std::uint8_t>& picture) {
    const std::string program = (platform::program_folder() / kEmfConverterProgram).string();
    const std::string_view input(reinterpret_cast<const char*>(picture.data()), picture.size());
    platform::LIMITED_CHILD_RESULT result = platform::run_limited_child({program}, input, kConversionTimeLimit);
    if (result.end != platform::LIMITED_CHILD_RESULT::END::exited) return std::string(kErrorLoadImage);
    if (result.exit_code != 0) {
        const bool known = result.exit_code <= static_cast<int>(std::size(kConversionErrors));
        return std::string(known ? kConversionErrors[result.exit_code - 1] : kErrorLoadImage);
    }
    picture.assign(result.output.begin(), result.output.end());
    return {};
}

}  // namespace qelt
