#pragma once
// The language ids that test projects are made with.

#include <cstdint>

namespace qelt::testing {

inline constexpr std::uint16_t CHINESE = 1;
inline constexpr std::uint16_t ENGLISH = 2;

}  // namespace qelt::testing
