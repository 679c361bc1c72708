#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace qelt {

// A word-list image as the dictionaries store them: `prefix`, a little-endian u32 count, then the
// words, each followed by its NUL byte.
inline std::vector<std::uint8_t> word_list_image(std::uint32_t count, std::initializer_list<std::string_view> words,
                                                 std::string_view prefix = {}) {
  std::vector<std::uint8_t> image(prefix.begin(), prefix.end());
  for (int shift = 0; shift < 32; shift += 8) image.push_back(static_cast<std::uint8_t>(count >> shift));
  for (const auto word : words) {
    image.insert(image.end(), word.begin(), word.end());
    image.push_back(0);
  }
  return image;
}

}  // namespace qelt
