#include "base/crc32.h"

#include <zlib.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace qelt {

namespace {

#if defined(__x86_64__)
#define QELT_FOLDING_TARGET __attribute__((target("pclmul,sse4.1")))

// Folding by carry-less multiplication ("Fast CRC Computation for Generic Polynomials Using
// PCLMULQDQ Instruction", Intel, 2009), with the constants of the bit-reflected CRC-32
// polynomial: x^(4*128+32) mod P and x^(4*128-32) mod P fold 64 bytes ahead, the next pair 16
// bytes, then 128 bits become 64 and a Barrett reduction gives the 32-bit remainder.
constexpr long long kFold64[2] = {0x0154442bd4, 0x01c6e41596};
constexpr long long kFold16[2] = {0x01751997d0, 0x00ccaa009e};
constexpr long long kFold8 = 0x0163cd6124;
constexpr long long kBarrett[2] = {0x01db710641, 0x01f7011641};

QELT_FOLDING_TARGET __m128i load(const std::uint8_t* bytes) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
}

QELT_FOLDING_TARGET __m128i constants(const long long (&pair)[2]) { return _mm_set_epi64x(pair[1], pair[0]); }

// `x` carried 128 bits further by the constant pair `k`, added to `next`.
QELT_FOLDING_TARGET __m128i fold(__m128i x, __m128i k, __m128i next) {
    return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x11), _mm_clmulepi64_si128(x, k, 0x00)), next);
}

// The inverted CRC register after `size` bytes (at least 64, a multiple of 16), from the
// inverted register `crc`.
QELT_FOLDING_TARGET std::uint32_t fold_register(std::uint32_t crc, const std::uint8_t* bytes, std::size_t size) {
    const __m128i k64 = constants(kFold64);
    __m128i x1 = _mm_xor_si128(load(bytes), _mm_cvtsi32_si128(static_cast<int>(crc)));
    __m128i x2 = load(bytes + 16);
    __m128i x3 = load(bytes + 32);
    __m128i x4 = load(bytes + 48);
    for (bytes += 64, size -= 64; size >= 64; bytes += 64, size -= 64) {
        x1 = fold(x1, k64, load(bytes));
        x2 = fold(x2, k64, load(bytes + 16));
        x3 = fold(x3, k64, load(bytes + 32));
        x4 = fold(x4, k64, load(bytes + 48));
    }
    const __m128i k16 = constants(kFold16);
    x1 = fold(fold(fold(x1, k16, x2), k16, x3), k16, x4);
    for (; size >= 16; bytes += 16, size -= 16) x1 = fold(x1, k16, load(bytes));

    const __m128i low32 = _mm_setr_epi32(~0, 0, ~0, 0);
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(x1, k16, 0x10));
    x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, low32), _mm_cvtsi64_si128(kFold8), 0x00),
                       _mm_srli_si128(x1, 4));
    const __m128i barrett = constants(kBarrett);
    __m128i quotient = _mm_clmulepi64_si128(_mm_and_si128(x1, low32), barrett, 0x10);
    quotient = _mm_clmulepi64_si128(_mm_and_si128(quotient, low32), barrett, 0x00);
    return static_cast<std::uint32_t>(_mm_extract_epi32(_mm_xor_si128(x1, quotient), 1));
}

bool can_fold() {
    static const bool supported = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    return supported;
}
#endif

}  // namespace

std::uint32_t update_crc32(std::uint32_t crc, const std::uint8_t* bytes, std::size_t size) {
#if defined(__x86_64__)
    if (size >= 64 && can_fold()) {
        const std::size_t folded = size & ~std::size_t{15};
        crc = ~fold_register(~crc, bytes, folded);
        bytes += folded;
        size -= folded;
    }
#endif
    return static_cast<std::uint32_t>(crc32_z(crc, bytes, size));
}

}  // namespace qelt
