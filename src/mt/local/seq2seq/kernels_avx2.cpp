// Built with -mavx2 -mfma -mf16c; nothing here may be called unless the processor has them, and
// no Eigen or other shared template code is included, so no inline function is compiled twice
// for two instruction sets.
#include "mt/local/seq2seq/kernels.h"

#include <immintrin.h>

#include <cstdint>

namespace qelt::seq2seq::avx2 {

namespace {

float horizontal_sum(__m256 v) {
    const __m128 quad = _mm_add_ps(_mm256_castps256_ps128(v), _mm256_extractf128_ps(v, 1));
    const __m128 pair = _mm_add_ps(quad, _mm_movehl_ps(quad, quad));
    return _mm_cvtss_f32(_mm_add_ss(pair, _mm_shuffle_ps(pair, pair, 1)));
}

__m256 widen8(const float* f) { return _mm256_loadu_ps(f); }

__m256 widen8(const std::int8_t* q) {
    return _mm256_cvtepi32_ps(_mm256_cvtepi8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(q))));
}

__m256 widen8(const std::uint16_t* h) { return _mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(h))); }

float widen1(float f) { return f; }

float widen1(std::int8_t q) { return float(q); }

float widen1(std::uint16_t h) { return _cvtsh_ss(h); }

// Up to four vectors share each widened block of the row, so the row is read once for all of them.
// The loops over the vectors are unrolled so that the accumulators stay in registers: kept in memory,
// every multiply-add waits for the store of the one before.
template <int N, typename Stored>
void row_products(const Stored* row, std::size_t cols, const float* x, float* sums) {
    __m256 acc[N][2];
#pragma GCC unroll 4
    for (int v = 0; v < N; ++v)
        acc[v][0] = acc[v][1] = _mm256_setzero_ps();
    std::size_t c = 0;
    for (; c + 16 <= cols; c += 16) {
        const __m256 w0 = widen8(row + c);
        const __m256 w1 = widen8(row + c + 8);
#pragma GCC unroll 4
        for (int v = 0; v < N; ++v) {
            acc[v][0] = _mm256_fmadd_ps(w0, _mm256_loadu_ps(x + v * cols + c), acc[v][0]);
            acc[v][1] = _mm256_fmadd_ps(w1, _mm256_loadu_ps(x + v * cols + c + 8), acc[v][1]);
        }
    }
    for (; c + 8 <= cols; c += 8) {
        const __m256 w0 = widen8(row + c);
#pragma GCC unroll 4
        for (int v = 0; v < N; ++v)
            acc[v][0] = _mm256_fmadd_ps(w0, _mm256_loadu_ps(x + v * cols + c), acc[v][0]);
    }
#pragma GCC unroll 4
    for (int v = 0; v < N; ++v) {
        float sum = horizontal_sum(_mm256_add_ps(acc[v][0], acc[v][1]));
        for (std::size_t t = c; t < cols; ++t)
            sum += widen1(row[t]) * x[v * cols + t];
        sums[v] = sum;
    }
}

template <typename Stored>
void matvec(const WEIGHT_MATRIX& w, const float* x, std::size_t n, float* y, std::size_t ldy, std::size_t row_begin,
            std::size_t row_end) {
    const auto* data = static_cast<const Stored*>(w.data);
    float sums[4];
    for (std::size_t r = row_begin; r < row_end; ++r) {
        const Stored* row = data + r * w.cols;
        const float divisor = w.row_scales ? w.row_scales[r] : w.scale;
        for (std::size_t v = 0; v < n; v += 4) {
            const float* xv = x + v * w.cols;
            const std::size_t count = n - v < 4 ? n - v : 4;
            switch (count) {
            case 1: row_products<1>(row, w.cols, xv, sums); break;
            case 2: row_products<2>(row, w.cols, xv, sums); break;
            case 3: row_products<3>(row, w.cols, xv, sums); break;
            default: row_products<4>(row, w.cols, xv, sums); break;
            }
            for (std::size_t k = 0; k < count; ++k)
                y[(v + k) * ldy + r] = sums[k] / divisor;
        }
    }
}

}  // namespace

void float32(const WEIGHT_MATRIX& w, const float* x, std::size_t n, float* y, std::size_t ldy, std::size_t row_begin,
             std::size_t row_end) {
    matvec<float>(w, x, n, y, ldy, row_begin, row_end);
}

void int8(const WEIGHT_MATRIX& w, const float* x, std::size_t n, float* y, std::size_t ldy, std::size_t row_begin,
          std::size_t row_end) {
    matvec<std::int8_t>(w, x, n, y, ldy, row_begin, row_end);
}

void float16(const WEIGHT_MATRIX& w, const float* x, std::size_t n, float* y, std::size_t ldy, std::size_t row_begin,
             std::size_t row_end) {
    matvec<std::uint16_t>(w, x, n, y, ldy, row_begin, row_end);
}

}  // namespace qelt::seq2seq::avx2
