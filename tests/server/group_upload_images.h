#pragma once
// The program's own dictionary (".qpd") and memory (".qpm") files as uploads read them.

#include "project/dictionary_database.h"
#include "project/tm_database.h"

#include "project/project_test_support.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace qelt::server {

// A ".qpd" image of English to Chinese entries; each pair is (source, is a term).
inline std::string dictionary_image(std::uint16_t source, std::uint16_t target,
                                     const std::vector<std::pair<std::string, bool>>& entries) {
    CDynamicDictionaryDatabase dictionary;
    dictionary.source_language = source;
    dictionary.target_language = target;
    for (const auto& [word, term] : entries) dictionary.add_word(word, " 译" + word + " ", term, 0, false);
    CDynamicDictionaryDatabase compacted;
    dictionary.copy_compacted(compacted);
    return testing::write_to_bytes([&](std::FILE* stream) { return compacted.write(stream); });
}

inline std::string memory_image(std::uint16_t source, std::uint16_t target,
                                 const std::vector<std::tuple<std::string, std::string, std::string>>& records) {
    CDynamicTMDatabase memory;
    memory.source_language = source;
    memory.target_language = target;
    std::uint32_t key = 1;
    for (const auto& [s, t, n] : records) memory.add_record(key++, s, t, n);
    CDynamicTMDatabase exported;
    memory.export_to(exported);
    return testing::write_to_bytes([&](std::FILE* stream) { return exported.write(stream); });
}

}  // namespace qelt::server
