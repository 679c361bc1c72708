#pragma once
// Products of weight matrices kept in their stored type (int8 with per-row scales, int16 with one
// scale, float16, bfloat16) with float32 vectors. The decoder's hot path is such a product for one
// to four vectors, so the matrix is read once per call and every vector is served from it.

#include "mt/local/seq2seq/model_file.h"

#include <cstddef>

namespace qelt::seq2seq {

// A [rows, cols] weight matrix; a product computes y = x·Wᵀ.
struct WEIGHT_MATRIX {
    DataType type = DataType::FLOAT32;
    std::size_t rows = 0;
    std::size_t cols = 0;
    const void* data = nullptr;
    // int8: one divisor per row (value = q / scale); int16: `scale` alone; null otherwise.
    const float* row_scales = nullptr;
    float scale = 1;
};

// y[v * ldy + r] = row r of W · x[v * cols …] + bias[r] for every vector v < n and row_begin <= r <
// row_end; a null bias adds nothing.
using MATVEC_FUNCTION = void (*)(const WEIGHT_MATRIX& w, const float* bias, const float* x, std::size_t n, float* y,
                                 std::size_t ldy, std::size_t row_begin, std::size_t row_end);

// The largest of x[0 … n) and Σ exp(x[i] − largest): a row's log-softmax is x − (largest + log sum).
// The sum adds values ≥ 0 in any order, so the instruction sets' sums differ only in rounding.
struct EXP_SUM {
    float largest;
    float sum;
};
using EXP_SUM_FUNCTION = EXP_SUM (*)(const float* x, std::size_t n);

// The index of the first of x[0 … n) above `threshold` (a NaN never is), or n when none is: the
// candidate search turns away most of a vocabulary's logits this way.
using FIRST_ABOVE_FUNCTION = std::size_t (*)(const float* x, std::size_t n, float threshold);

// One attention head of one query over `keys` key rows: rows[j] points at key j, its value follows
// at rows[j] + value_offset, each `head_size` floats. Scores query · key + bias (bias may be null;
// the query comes scaled) become `probabilities` by softmax, and `context` is their sum of values.
using HEAD_ATTENTION_FUNCTION = void (*)(const float* query, const float* const* rows, std::size_t keys,
                                         std::size_t value_offset, std::size_t head_size, const float* bias,
                                         float* probabilities, float* context);

struct MATVEC_KERNELS {
    // Null: float32 weights go through Eigen's products.
    MATVEC_FUNCTION float32;
    MATVEC_FUNCTION int8;
    MATVEC_FUNCTION float16;
    MATVEC_FUNCTION int16;
    MATVEC_FUNCTION bfloat16;
    // Over the vocabulary once per hypothesis and step.
    EXP_SUM_FUNCTION exp_sum;
    // Per decoding step for every hypothesis, head and attention layer.
    HEAD_ATTENTION_FUNCTION head_attention;
    // Over the vocabulary once per hypothesis and step.
    FIRST_ABOVE_FUNCTION first_above;
};

enum class KernelSet { PORTABLE, AVX2 };

// True when the processor has AVX2, FMA and F16C.
bool cpu_supports_avx2_kernels();
// The kernels of a set; the AVX2 set only where the processor supports it.
const MATVEC_KERNELS& matvec_kernels(KernelSet set);
// The set new translators use: the fastest the processor supports, unless a test chose one.
KernelSet active_kernel_set();
// False (and nothing changes) when the processor lacks the set.
bool select_kernel_set(KernelSet set);

// One row of a weight matrix as floats (embedding lookups).
void weight_row(const WEIGHT_MATRIX& w, std::size_t row, float* out);

// Compiled for AVX2/FMA/F16C in a file of their own; called only where the processor has them.
namespace avx2 {
void float32(const WEIGHT_MATRIX& w, const float* bias, const float* x, std::size_t n, float* y, std::size_t ldy,
             std::size_t row_begin, std::size_t row_end);
void int8(const WEIGHT_MATRIX& w, const float* bias, const float* x, std::size_t n, float* y, std::size_t ldy,
          std::size_t row_begin, std::size_t row_end);
void float16(const WEIGHT_MATRIX& w, const float* bias, const float* x, std::size_t n, float* y, std::size_t ldy,
             std::size_t row_begin, std::size_t row_end);
EXP_SUM exp_sum(const float* x, std::size_t n);
std::size_t first_above(const float* x, std::size_t n, float threshold);
void head_attention(const float* query, const float* const* rows, std::size_t keys, std::size_t value_offset,
                    std::size_t head_size, const float* bias, float* probabilities, float* context);
}  // namespace avx2

}  // namespace qelt::seq2seq
