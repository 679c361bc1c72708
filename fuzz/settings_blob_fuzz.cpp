// Reads any bytes as the stored settings blob: restores and inflates it, then reads the settings
// text it holds. Per-user files go to a folder of the fuzzer's own.
#include "base/registry_blob.h"
#include "base/settings_store.h"
#include "platform/folders.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char folder[] = "/tmp/qelt-settings-fuzz-XXXXXX";
    if (::mkdtemp(folder) == nullptr) std::abort();
    qelt::platform::set_folder_override(folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text;
    if (!qelt::decode_registry_blob(std::vector<std::uint8_t>(data, data + size), text)) return 0;
    qelt::STORED_SETTINGS settings;
    qelt::read_stored_settings(text, settings);
    return 0;
}
