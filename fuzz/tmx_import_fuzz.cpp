// Reads arbitrary bytes as a TMX file (encoding told by its bytes and declaration), as UTF-8 text
// and as UTF-16LE units, choosing the languages from the first and the last code whenever the
// project's languages are not found.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "project/project_file.h"
#include "project/tmx_import.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::unique_ptr<qelt::CProjectFile> project = qelt::new_project_file(qelt::PROJECT_TRANSLATION, 2, 1);
    const qelt::TmxLanguageChooser choose = [](const std::vector<std::u16string>& codes, int& source, int& target) {
        source = 0;
        target = static_cast<int>(codes.size()) - 1;
        return true;
    };
    std::string error;
    std::vector<qelt::TEXT_PAIR> pairs;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    qelt::import_tmx_bytes(*project, bytes, choose, pairs, error);
    qelt::import_tmx_utf8(*project, bytes, choose, pairs, error);

    std::u16string units(size / 2, u'\0');
    if (!units.empty()) std::memcpy(units.data(), data, units.size() * sizeof(char16_t));
    std::vector<qelt::WIDE_TEXT_PAIR> wide_pairs;
    qelt::import_tmx_utf16(*project, units, choose, wide_pairs, error);
    return 0;
}
