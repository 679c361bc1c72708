// Built with -mavx2 -mfma -mf16c; nothing here may be called unless the processor has them, and
// no Eigen or other shared template code is included, so no inline function is compiled twice
// for two instruction sets.
#include "mt/local/seq2seq/kernels.h"

#include <immintrin.h>

#include <cstdint>

namespace qelt::seq2seq::avx2 {

namespace {

// How many weights ahead of the rows being multiplied their successors are fetched into the cache:
// rows read as interleaved blocks are followed poorly by the processor's own prefetcher. Counted
// in weights, so that wider types reach as many rows ahead.
constexpr std::size_t prefetch_distance = 2048;
constexpr std::size_t cache_line = 64;

float horizontal_sum(__m256 v) {
    const __m128 quad = _mm_add_ps(_mm256_castps256_ps128(v), _mm256_extractf128_ps(v, 1));
    const __m128 pair = _mm_add_ps(quad, _mm_movehl_ps(quad, quad));
    return _mm_cvtss_f32(_mm_add_ss(pair, _mm_shuffle_ps(pair, pair, 1)));
}

// Lane i of the result is the sum of the lanes of a[i].
__m256 horizontal_sums8(const __m256* a) {
    const __m256 s0123 = _mm256_hadd_ps(_mm256_hadd_ps(a[0], a[1]), _mm256_hadd_ps(a[2], a[3]));
    const __m256 s4567 = _mm256_hadd_ps(_mm256_hadd_ps(a[4], a[5]), _mm256_hadd_ps(a[6], a[7]));
    return _mm256_add_ps(_mm256_permute2f128_ps(s0123, s4567, 0x20), _mm256_permute2f128_ps(s0123, s4567, 0x31));
}

__m256 widen8(const float* f) { return _mm256_loadu_ps(f); }

__m256 widen8(const std::int8_t* q) {
    return _mm256_cvtepi32_ps(_mm256_cvtepi8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(q))));
}

__m256 widen8(const std::uint16_t* h) { return _mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(h))); }

float widen1(float f) { return f; }

float widen1(std::int8_t q) { return float(q); }

float widen1(std::uint16_t h) { return _cvtsh_ss(h); }

// sums[0] = row · x. One row and one vector give only one chain of multiply-adds, so the columns are
// split among four sums instead; the row is read in order, as the processor's prefetcher expects.
template <typename Stored>
void single_product(const Stored* row, std::size_t cols, const float* x, float* sums) {
    __m256 acc[4] = {_mm256_setzero_ps(), _mm256_setzero_ps(), _mm256_setzero_ps(), _mm256_setzero_ps()};
    std::size_t c = 0;
    for (; c + 32 <= cols; c += 32) {
#pragma GCC unroll 4
        for (int k = 0; k < 4; ++k)
            acc[k] = _mm256_fmadd_ps(widen8(row + c + 8 * k), _mm256_loadu_ps(x + c + 8 * k), acc[k]);
    }
    for (; c + 8 <= cols; c += 8)
        acc[0] = _mm256_fmadd_ps(widen8(row + c), _mm256_loadu_ps(x + c), acc[0]);
    float sum = horizontal_sum(_mm256_add_ps(_mm256_add_ps(acc[0], acc[1]), _mm256_add_ps(acc[2], acc[3])));
    for (; c < cols; ++c)
        sum += widen1(row[c]) * x[c];
    sums[0] = sum;
}

// sums[v * ROWS + k] = row k of the block · vector v, for ROWS consecutive rows and N vectors.
// Each widened block of a row serves all N vectors and each loaded block of a vector all ROWS
// rows, so with four vectors the loads no longer limit the multiply-adds; ROWS × N accumulators
// (eight where possible) keep enough of them in flight. The loops are unrolled so that the
// accumulators stay in registers.
template <int ROWS, int N, typename Stored>
void block_products(const Stored* rows, std::size_t cols, const float* x, float* sums) {
    if constexpr (ROWS * N == 1)
        return single_product(rows, cols, x, sums);
    __m256 acc[ROWS * N];
#pragma GCC unroll 16
    for (int i = 0; i < ROWS * N; ++i)
        acc[i] = _mm256_setzero_ps();
    std::size_t c = 0;
    for (; c + 8 <= cols; c += 8) {
        __m256 w[ROWS];
#pragma GCC unroll 8
        for (int k = 0; k < ROWS; ++k)
            w[k] = widen8(rows + k * cols + c);
#pragma GCC unroll 4
        for (int v = 0; v < N; ++v) {
            __m256 xv = _mm256_loadu_ps(x + v * cols + c);
            // Held in a register for all the rows: the compiler would fold the load into each
            // row's multiply-add and load the vector once per row.
            __asm__("" : "+x"(xv));
#pragma GCC unroll 8
            for (int k = 0; k < ROWS; ++k)
                acc[v * ROWS + k] = _mm256_fmadd_ps(w[k], xv, acc[v * ROWS + k]);
        }
    }
    if constexpr (ROWS * N == 8) {
        _mm256_storeu_ps(sums, horizontal_sums8(acc));
    } else {
#pragma GCC unroll 16
        for (int i = 0; i < ROWS * N; ++i)
            sums[i] = horizontal_sum(acc[i]);
    }
    for (; c < cols; ++c)
        for (int k = 0; k < ROWS; ++k)
            for (int v = 0; v < N; ++v)
                sums[v * ROWS + k] += widen1(rows[k * cols + c]) * x[v * cols + c];
}

// Fetches [from, from + bytes) into the cache. Inlined always: on its own it would have no effect
// the compiler counts, and its calls would be dropped.
[[gnu::always_inline]] inline void prefetch_lines(const void* from, std::size_t bytes) {
    const auto* first = static_cast<const char*>(from);
    for (std::size_t offset = 0; offset < bytes; offset += cache_line)
        _mm_prefetch(first + offset, _MM_HINT_T0);
}

// ROWS consecutive values from `from`, repeated across the eight lanes (ROWS is 2 or 4).
template <int ROWS>
[[gnu::always_inline]] inline __m256 repeated_rows(const float* from) {
    if constexpr (ROWS == 2)
        return _mm256_castpd_ps(_mm256_broadcast_sd(reinterpret_cast<const double*>(from)));
    else
        return _mm256_broadcast_ps(reinterpret_cast<const __m128*>(from));
}

// Scales, biases and stores the eight sums of a block of ROWS rows and 8 / ROWS vectors at once:
// one division for all of them, where one per output had kept the divider busy for a tenth of
// the block's time. Each vector's outputs for the block are adjacent in y.
template <int ROWS>
[[gnu::always_inline]] inline void store_block(const WEIGHT_MATRIX& w, const float* bias, __m256 sums, float* y,
                                               std::size_t ldy, std::size_t r) {
    const __m256 divisor = w.row_scales ? repeated_rows<ROWS>(w.row_scales + r) : _mm256_set1_ps(w.scale);
    __m256 out = _mm256_div_ps(sums, divisor);
    if (bias)
        out = _mm256_add_ps(out, repeated_rows<ROWS>(bias + r));
    const __m128 low = _mm256_castps256_ps128(out);
    const __m128 high = _mm256_extractf128_ps(out, 1);
    if constexpr (ROWS == 2) {
        _mm_storel_pi(reinterpret_cast<__m64*>(y + r), low);
        _mm_storeh_pi(reinterpret_cast<__m64*>(y + ldy + r), low);
        _mm_storel_pi(reinterpret_cast<__m64*>(y + 2 * ldy + r), high);
        _mm_storeh_pi(reinterpret_cast<__m64*>(y + 3 * ldy + r), high);
    } else {
        _mm_storeu_ps(y + r, low);
        _mm_storeu_ps(y + ldy + r, high);
    }
}

// Fetches the rows `prefetch_distance` weights after the block at `first` (ROWS rows of `cols`),
// as long as they are inside the rows this call multiplies.
template <int ROWS, typename Stored>
[[gnu::always_inline]] inline void prefetch_ahead(const Stored* first, std::size_t cols, const Stored* end) {
    const auto* block = reinterpret_cast<const char*>(first);
    const auto* limit = reinterpret_cast<const char*>(end);
    const std::size_t bytes = ROWS * cols * sizeof(Stored);
    const std::size_t distance = prefetch_distance * sizeof(Stored);
    if (limit - block <= std::ptrdiff_t(distance))
        return;
    const char* ahead = block + distance;
    prefetch_lines(ahead, std::size_t(limit - ahead) < bytes ? std::size_t(limit - ahead) : bytes);
}

// Rows [row_begin, row_end) for N vectors: blocks of ROWS rows, then the remaining rows one by one.
template <int ROWS, int N, typename Stored>
void rows_for_vectors(const WEIGHT_MATRIX& w, const float* bias, const float* x, float* y, std::size_t ldy,
                      std::size_t row_begin, std::size_t row_end) {
    const auto* data = static_cast<const Stored*>(w.data);
    const Stored* end = data + row_end * w.cols;
    alignas(32) float sums[ROWS * N];
    const auto store = [&](std::size_t r, int count) {
        if constexpr (ROWS * N == 8) {
            if (count == ROWS)
                return store_block<ROWS>(w, bias, _mm256_load_ps(sums), y, ldy, r);
        }
        for (int k = 0; k < count; ++k) {
            const float divisor = w.row_scales ? w.row_scales[r + k] : w.scale;
            for (int v = 0; v < N; ++v)
                y[v * ldy + r + k] = bias ? sums[v * count + k] / divisor + bias[r + k] : sums[v * count + k] / divisor;
        }
    };
    std::size_t r = row_begin;
    for (; r + ROWS <= row_end; r += ROWS) {
        prefetch_ahead<ROWS>(data + r * w.cols, w.cols, end);
        block_products<ROWS, N>(data + r * w.cols, w.cols, x, sums);
        store(r, ROWS);
    }
    for (; r < row_end; ++r) {
        block_products<1, N>(data + r * w.cols, w.cols, x, sums);
        store(r, 1);
    }
}

// Four vectors at a time share each read of the weights; eight accumulators per block of rows, or
// four over the columns of a single row and vector.
template <typename Stored>
void matvec(const WEIGHT_MATRIX& w, const float* bias, const float* x, std::size_t n, float* y, std::size_t ldy,
            std::size_t row_begin, std::size_t row_end) {
    for (std::size_t v = 0; v < n; v += 4) {
        const float* xv = x + v * w.cols;
        float* yv = y + v * ldy;
        switch (n - v < 4 ? n - v : 4) {
        case 1: rows_for_vectors<1, 1, Stored>(w, bias, xv, yv, ldy, row_begin, row_end); break;
        case 2: rows_for_vectors<4, 2, Stored>(w, bias, xv, yv, ldy, row_begin, row_end); break;
        case 3: rows_for_vectors<2, 3, Stored>(w, bias, xv, yv, ldy, row_begin, row_end); break;
        default: rows_for_vectors<2, 4, Stored>(w, bias, xv, yv, ldy, row_begin, row_end); break;
        }
    }
}

// exp(x) for x ≤ 0, to about one unit in the last place: 2^n · p(r) with x = n·ln 2 + r, |r| ≤ ½ ln 2,
// and p a polynomial of degree 7. Below −87 the result is 0.
[[gnu::always_inline]] inline __m256 exp_of_non_positive(__m256 x) {
    const __m256 lowest = _mm256_set1_ps(-87.0f);
    const __m256 below = _mm256_cmp_ps(x, lowest, _CMP_LT_OQ);
    x = _mm256_max_ps(x, lowest);
    const __m256 n = _mm256_round_ps(_mm256_mul_ps(x, _mm256_set1_ps(1.44269504088896341f)),
                                     _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    // ln 2 in two parts, so that n · ln 2 is subtracted without rounding.
    __m256 r = _mm256_fnmadd_ps(n, _mm256_set1_ps(0.693359375f), x);
    r = _mm256_fnmadd_ps(n, _mm256_set1_ps(-2.12194440e-4f), r);
    __m256 p = _mm256_set1_ps(1.9875691500e-4f);
    p = _mm256_fmadd_ps(p, r, _mm256_set1_ps(1.3981999507e-3f));
    p = _mm256_fmadd_ps(p, r, _mm256_set1_ps(8.3334519073e-3f));
    p = _mm256_fmadd_ps(p, r, _mm256_set1_ps(4.1665795894e-2f));
    p = _mm256_fmadd_ps(p, r, _mm256_set1_ps(1.6666665459e-1f));
    p = _mm256_fmadd_ps(p, r, _mm256_set1_ps(5.0000001201e-1f));
    p = _mm256_fmadd_ps(p, _mm256_mul_ps(r, r), _mm256_add_ps(r, _mm256_set1_ps(1.0f)));
    const __m256i exponent = _mm256_slli_epi32(_mm256_add_epi32(_mm256_cvtps_epi32(n), _mm256_set1_epi32(127)), 23);
    return _mm256_andnot_ps(below, _mm256_mul_ps(p, _mm256_castsi256_ps(exponent)));
}

float horizontal_max(__m256 v) {
    const __m128 quad = _mm_max_ps(_mm256_castps256_ps128(v), _mm256_extractf128_ps(v, 1));
    const __m128 pair = _mm_max_ps(quad, _mm_movehl_ps(quad, quad));
    return _mm_cvtss_f32(_mm_max_ss(pair, _mm_shuffle_ps(pair, pair, 1)));
}

}  // namespace

EXP_SUM exp_sum(const float* x, std::size_t n) {
    if (n == 0)
        return {0.0f, 0.0f};
    std::size_t i = 0;
    __m256 largest8 = _mm256_set1_ps(x[0]);
    for (; i + 8 <= n; i += 8)
        largest8 = _mm256_max_ps(largest8, _mm256_loadu_ps(x + i));
    float largest = horizontal_max(largest8);
    for (; i < n; ++i)
        largest = x[i] > largest ? x[i] : largest;
    const __m256 shift = _mm256_set1_ps(largest);
    __m256 sums[2] = {_mm256_setzero_ps(), _mm256_setzero_ps()};
    i = 0;
    for (; i + 16 <= n; i += 16) {
        sums[0] = _mm256_add_ps(sums[0], exp_of_non_positive(_mm256_sub_ps(_mm256_loadu_ps(x + i), shift)));
        sums[1] = _mm256_add_ps(sums[1], exp_of_non_positive(_mm256_sub_ps(_mm256_loadu_ps(x + i + 8), shift)));
    }
    if (i + 8 <= n) {
        sums[0] = _mm256_add_ps(sums[0], exp_of_non_positive(_mm256_sub_ps(_mm256_loadu_ps(x + i), shift)));
        i += 8;
    }
    float sum = horizontal_sum(_mm256_add_ps(sums[0], sums[1]));
    if (i < n) {
        // The last few through a full block; the lanes past the end hold −100, whose exponential is 0.
        alignas(32) float rest[8];
        for (int k = 0; k < 8; ++k)
            rest[k] = i + std::size_t(k) < n ? x[i + std::size_t(k)] - largest : -100.0f;
        sum += horizontal_sum(exp_of_non_positive(_mm256_load_ps(rest)));
    }
    return {largest, sum};
}

// Runs of 32 are compared as four vectors with one test; the run that holds a value above the
// threshold is then searched 8 at a time.
std::size_t first_above(const float* x, std::size_t n, float threshold) {
    const __m256 limit = _mm256_set1_ps(threshold);
    const auto above = [&](std::size_t i) { return _mm256_cmp_ps(_mm256_loadu_ps(x + i), limit, _CMP_GT_OQ); };
    std::size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        const __m256 any = _mm256_or_ps(_mm256_or_ps(above(i), above(i + 8)), _mm256_or_ps(above(i + 16), above(i + 24)));
        if (!_mm256_testz_ps(any, any))
            break;
    }
    for (; i + 8 <= n; i += 8)
        if (const int mask = _mm256_movemask_ps(above(i)))
            return i + std::size_t(__builtin_ctz(unsigned(mask)));
    for (; i < n; ++i)
        if (x[i] > threshold)
            return i;
    return n;
}

namespace {

float dot(const float* a, const float* b, std::size_t n) {
    __m256 sums[2] = {_mm256_setzero_ps(), _mm256_setzero_ps()};
    std::size_t c = 0;
    for (; c + 16 <= n; c += 16) {
        sums[0] = _mm256_fmadd_ps(_mm256_loadu_ps(a + c), _mm256_loadu_ps(b + c), sums[0]);
        sums[1] = _mm256_fmadd_ps(_mm256_loadu_ps(a + c + 8), _mm256_loadu_ps(b + c + 8), sums[1]);
    }
    for (; c + 8 <= n; c += 8)
        sums[0] = _mm256_fmadd_ps(_mm256_loadu_ps(a + c), _mm256_loadu_ps(b + c), sums[0]);
    float sum = horizontal_sum(_mm256_add_ps(sums[0], sums[1]));
    for (; c < n; ++c)
        sum += a[c] * b[c];
    return sum;
}

}  // namespace

void head_attention(const float* query, const float* const* rows, std::size_t keys, std::size_t value_offset,
                    std::size_t head_size, const float* bias, float* probabilities, float* context) {
    // The rows are scattered over the steps' caches, where the processor cannot guess the next one:
    // the keys are fetched a block ahead and each block's values while its scores are computed.
    const std::size_t row_bytes = head_size * sizeof(float);
    for (std::size_t k = 0; k < keys && k < 8; ++k)
        prefetch_lines(rows[k], row_bytes);
    std::size_t j = 0;
    // Eight keys at a time: eight independent sums, reduced together.
    for (; j + 8 <= keys; j += 8) {
        for (std::size_t k = j + 8; k < keys && k < j + 16; ++k)
            prefetch_lines(rows[k], row_bytes);
        for (std::size_t k = j; k < j + 8; ++k)
            prefetch_lines(rows[k] + value_offset, row_bytes);
        __m256 acc[8];
        for (__m256& a : acc)
            a = _mm256_setzero_ps();
        std::size_t c = 0;
        for (; c + 8 <= head_size; c += 8) {
            const __m256 q = _mm256_loadu_ps(query + c);
#pragma GCC unroll 8
            for (int k = 0; k < 8; ++k)
                acc[k] = _mm256_fmadd_ps(q, _mm256_loadu_ps(rows[j + std::size_t(k)] + c), acc[k]);
        }
        alignas(32) float scores[8];
        _mm256_store_ps(scores, horizontal_sums8(acc));
        for (int k = 0; k < 8; ++k) {
            for (std::size_t t = c; t < head_size; ++t)
                scores[k] += query[t] * rows[j + std::size_t(k)][t];
            probabilities[j + std::size_t(k)] = scores[k] + (bias ? bias[j + std::size_t(k)] : 0.0f);
        }
    }
    for (std::size_t k = j; k < keys; ++k)
        prefetch_lines(rows[k] + value_offset, row_bytes);
    for (; j < keys; ++j)
        probabilities[j] = dot(query, rows[j], head_size) + (bias ? bias[j] : 0.0f);
    const EXP_SUM scores = exp_sum(probabilities, keys);
    const __m256 largest = _mm256_set1_ps(scores.largest);
    const __m256 sum = _mm256_set1_ps(scores.sum);
    for (j = 0; j + 8 <= keys; j += 8) {
        const __m256 shifted = _mm256_sub_ps(_mm256_loadu_ps(probabilities + j), largest);
        _mm256_storeu_ps(probabilities + j, _mm256_div_ps(exp_of_non_positive(shifted), sum));
    }
    for (; j < keys; ++j)
        probabilities[j] =
            _mm256_cvtss_f32(exp_of_non_positive(_mm256_set1_ps(probabilities[j] - scores.largest))) / scores.sum;
    // Four column blocks at a time, so that four sums over the keys run side by side.
    std::size_t c = 0;
    for (; c + 32 <= head_size; c += 32) {
        __m256 sums[4] = {_mm256_setzero_ps(), _mm256_setzero_ps(), _mm256_setzero_ps(), _mm256_setzero_ps()};
        for (j = 0; j < keys; ++j) {
            const __m256 p = _mm256_set1_ps(probabilities[j]);
            const float* value = rows[j] + value_offset + c;
#pragma GCC unroll 4
            for (int k = 0; k < 4; ++k)
                sums[k] = _mm256_fmadd_ps(p, _mm256_loadu_ps(value + 8 * k), sums[k]);
        }
        for (int k = 0; k < 4; ++k)
            _mm256_storeu_ps(context + c + 8 * k, sums[k]);
    }
    for (; c + 8 <= head_size; c += 8) {
        __m256 sums = _mm256_setzero_ps();
        for (j = 0; j < keys; ++j)
            sums = _mm256_fmadd_ps(_mm256_set1_ps(probabilities[j]), _mm256_loadu_ps(rows[j] + value_offset + c), sums);
        _mm256_storeu_ps(context + c, sums);
    }
    for (; c < head_size; ++c) {
        float sum_of_values = 0;
        for (j = 0; j < keys; ++j)
            sum_of_values += probabilities[j] * rows[j][value_offset + c];
        context[c] = sum_of_values;
    }
}

void float32(const WEIGHT_MATRIX& w, const float* bias, const float* x, std::size_t n, float* y, std::size_t ldy,
             std::size_t row_begin, std::size_t row_end) {
    matvec<float>(w, bias, x, n, y, ldy, row_begin, row_end);
}

void int8(const WEIGHT_MATRIX& w, const float* bias, const float* x, std::size_t n, float* y, std::size_t ldy,
          std::size_t row_begin, std::size_t row_end) {
    matvec<std::int8_t>(w, bias, x, n, y, ldy, row_begin, row_end);
}

void float16(const WEIGHT_MATRIX& w, const float* bias, const float* x, std::size_t n, float* y, std::size_t ldy,
             std::size_t row_begin, std::size_t row_end) {
    matvec<std::uint16_t>(w, bias, x, n, y, ldy, row_begin, row_end);
}

}  // namespace qelt::seq2seq::avx2
