#pragma once
// Small images of the program's reference files, field by field: a ".qpm" memory and a ".qpd"
// term base, each holding "good morning" / "早上好".

#include <cstdint>
#include <string>
#include <vector>

#include "base/binary_io.h"

namespace qelt::testing {

// A vocabulary image: the word count, then each word with its NUL.
inline std::string vocabulary(const std::vector<std::string>& words) {
    std::string image;
    append_u32(image, static_cast<std::uint32_t>(words.size()));
    for (const std::string& word : words)
        image += word + '\0';
    return image;
}

// A ".qpm" memory holding "good morning" / "早上好" with the note "n".
inline std::string memory_file(std::uint16_t source, std::uint16_t target) {
    std::string image = "QTTM";
    append_u16(image, 0x0200);
    append_u16(image, source);
    append_u16(image, target);
    image += vocabulary({"good", "morning"}) + vocabulary({"早上好"});
    append_u32(image, 1);
    append_u32(image, 0);                      // key
    append_u32(image, 2);                      // source codes
    append_u32(image, 0x80000001);             // "good" and a separator
    append_u32(image, 2);                      // "morning"
    append_u32(image, 1);                      // target codes
    append_u32(image, 1);
    append_sized_bytes(image, "n");
    return image;
}

// A ".qpd" dictionary with the term "good morning" / "早上好".
inline std::string dictionary_file(std::uint16_t source, std::uint16_t target) {
    std::string image = "DICT";
    append_u16(image, 0x0200);
    append_u16(image, 0);
    append_u16(image, source);
    append_u16(image, target);
    image += vocabulary({"good", "morning"});
    append_u32(image, 1);
    append_u16(image, 0x8000);  // a term
    append_u16(image, 3);       // part of speech
    append_u16(image, 3);
    append_u32(image, 1);
    append_u32(image, 0);
    append_u32(image, 2);
    append_u16(image, 9);
    image += "早上好";
    append_u16(image, 4);
    image += "note";
    return image;
}

}  // namespace qelt::testing
