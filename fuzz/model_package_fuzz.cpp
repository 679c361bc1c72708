// Arbitrary bytes as a model package file: the header check, the open, every member read through
// the package and through the runtime's reader.
#include "mt/local/model_package.h"

#include "textcore/utf8.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// The package is read by path, so the bytes go to a file of this process's own.
const std::u16string& package_path() {
    static const std::u16string path = qelt::utf8_view_to_wide(
        (std::filesystem::temp_directory_path() / ("qelt-model-package-fuzz-" + std::to_string(::getpid()) + ".ctmd"))
            .string());
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    {
        std::ofstream out(std::filesystem::path(qelt::wide_to_utf8(package_path())), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    qelt::mt::local::check_model_file(package_path());
    auto package = std::make_unique<qelt::mt::local::CModelPackage>();
    if (!package->open(package_path())) return 0;
    std::vector<std::uint8_t> member;
    for (const qelt::mt::local::MODEL_PACKAGE_MEMBER& entry : package->members) package->read_member(entry.name, member);
    const std::vector<qelt::mt::local::MODEL_PACKAGE_MEMBER> members = package->members;
    qelt::mt::local::CCT2ModelReader reader(std::move(package));
    for (const qelt::mt::local::MODEL_PACKAGE_MEMBER& entry : members) {
        if (auto stream = reader.get_file(entry.name, true)) {
            std::string bytes(std::istreambuf_iterator<char>(*stream), {});
        }
    }
    return 0;
}
