// Reads arbitrary bytes as a memory image with every reader, and walks what a successful read
// gives, so that a pointer past the image shows up under the address sanitizer.
#include <cstddef>
#include <cstdint>
#include <string>

#include "project/tm_database.h"

namespace {

// Touches every source code, target code and note byte of each record, since a bad pointer or
// length shows up only when it is read; the sum merely gives those reads a use.
template <typename Database>
void walk_static(const Database& database) {
    std::uint64_t sum = 0;
    for (const qelt::MAPPED_TM_RECORD& record : database.records) {
        for (std::size_t i = 0; i < record.source().size(); ++i) sum += record.source()[i];
        for (std::size_t i = 0; i < record.target().size(); ++i) sum += record.target()[i];
        for (char c : record.note_text()) sum += static_cast<unsigned char>(c);
    }
    (void)sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const char* image = reinterpret_cast<const char*>(data);

    std::size_t position = 0;
    qelt::CStaticTMDatabase mapped;
    if (mapped.load_image(image, size, position)) {
        walk_static(mapped);
        std::string text;
        // Joining takes the records' codes through the word lists loaded from the same image, so
        // codes that do not fit their list are tried too.
        for (const qelt::MAPPED_TM_RECORD& record : mapped.records) {
            qelt::join_word_tokens(mapped.source_words, text, record.source());
            qelt::join_word_tokens(mapped.target_words, text, record.target());
        }
        // Comes last, after the loops above have paired each side's codes with its own word list.
        mapped.swap_direction();
    }

    // Each reader starts again at the first byte, wherever the one before it stopped.
    position = 0;
    qelt::CUnorderedStaticTMDatabase unordered;
    if (unordered.load_image(image, size, position)) walk_static(unordered);

    position = 0;
    qelt::CDynamicTMDatabase dynamic;
    if (dynamic.load_image(image, size, position)) {
        std::string text;
        for (const auto& record : dynamic.records) qelt::join_word_ids(dynamic.source_words, text, record.source);
        qelt::CDynamicTMDatabase exported;
        dynamic.export_to(exported);
    }

    std::uint16_t source = 0;
    std::uint16_t target = 0;
    // Runs even when no reader accepted the image.
    qelt::read_tm_image_languages(image, size, 0, source, target);
    return 0;
}
