/*
 * Multiplies stored weight matrices by float vectors and supplies the softmax, attention and
 * search loops, behind tables of function pointers. A caller takes a table from `matvec_kernels`,
 * usually for the set that `active_kernel_set` reports, and calls through it. That set is one
 * process-wide atomic, started from the processor check and replaced by `select_kernel_set`. The
 * plain C++ loops here are the fallback and also fill the gaps in the AVX2 table. `weight_row`
 * stands apart from the tables and widens a single row.
 */
#include "mt/local/seq2seq/kernels.h"

#include "mt/local/seq2seq/half_float.h"

#include <algorithm>
#include <atomic>
#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif
#include <cmath>
#include <cstdint>
#include <cstring>

namespace qelt::seq2seq {

namespace {

// Each row is read once and serves all n vectors before the next. Dividing the finished sum costs
// one division per result: with q = {2, 4}, x = {1, 3} and divisor 2, the sum 14 gives 7, then the
// bias is added. Results are placed by absolute row number, so calls on disjoint row ranges can
// fill the same y.
template <typename Stored, typename Widen>
void matvec_rows(const WEIGHT_MATRIX& w, const float* bias, const float* x, std::size_t n, float* y, std::size_t ldy,
                 std::size_t row_begin, std::size_t row_end, Widen widen) {
    const auto* data = static_cast<const Stored*>(w.data);
    for (std::size_t r = row_begin; r < row_end; ++r) {
        const Stored* row = data + r * w.cols;
        const float divisor = w.row_scales ? w.row_scales[r] : w.scale;
        for (std::size_t v = 0; v < n; ++v) {
            const float* xv = x + v * w.cols;
            float sum = 0;
            for (std::size_t c = 0; c < w.cols; ++c)
                sum += widen(row[c]) * xv[c];
            y[v * ldy + r] = bias ? sum / divisor + bias[r] : sum / divisor;
        }
    }
}

void int8_portable(const WEIGHT_MATRIX& w, const float* bias, const float* x, std::size_t n, float* y,
                   std::size_t ldy, std::size_t b, std::size_t e) {
    matvec_rows<std::int8_t>(w, bias, x, n, y, ldy, b, e, [](std::int8_t q) { return float(q); });
}

void int16_portable(const WEIGHT_MATRIX& w, const float* bias, const float* x, std::size_t n, float* y,
                    std::size_t ldy, std::size_t b, std::size_t e) {
    matvec_rows<std::int16_t>(w, bias, x, n, y, ldy, b, e, [](std::int16_t q) { return float(q); });
}

// The shared loop still divides here, while `weight_row` does not for this type, so the two agree
// only when `scale` is 1 and `row_scales` is null.
void float16_portable(const WEIGHT_MATRIX& w, const float* bias, const float* x, std::size_t n, float* y,
                      std::size_t ldy, std::size_t b, std::size_t e) {
    matvec_rows<std::uint16_t>(w, bias, x, n, y, ldy, b, e, float16_to_float);
}

void bfloat16_portable(const WEIGHT_MATRIX& w, const float* bias, const float* x, std::size_t n, float* y,
                       std::size_t ldy, std::size_t b, std::size_t e) {
    matvec_rows<std::uint16_t>(w, bias, x, n, y, ldy, b, e, bfloat16_to_float);
}

EXP_SUM exp_sum_portable(const float* x, std::size_t n) {
    EXP_SUM result{n > 0 ? x[0] : 0.0f, 0.0f};
    for (std::size_t i = 1; i < n; ++i)
        result.largest = std::max(result.largest, x[i]);
    // Needs the final maximum, hence a second pass. Every exponent is then at most 0, so large
    // logits cannot overflow: {1000, 1000} sums to 2, where exp(1000) would be infinite. For
    // finite input the largest element adds 1, which keeps the sum usable as a divisor.
    for (std::size_t i = 0; i < n; ++i)
        result.sum += std::exp(x[i] - result.largest);
    return result;
}

std::size_t first_above_portable(const float* x, std::size_t n, float threshold) {
    for (std::size_t i = 0; i < n; ++i)
        if (x[i] > threshold)
            return i;
    return n;
}

void head_attention_portable(const float* query, const float* const* rows, std::size_t keys,
                             std::size_t value_offset, std::size_t head_size, const float* bias,
                             float* probabilities, float* context) {
    for (std::size_t j = 0; j < keys; ++j) {
        float score = bias ? bias[j] : 0.0f;
        for (std::size_t c = 0; c < head_size; ++c)
            score += query[c] * rows[j][c];
        // Holds the raw score for now; the softmax below overwrites it in place.
        probabilities[j] = score;
    }
    const EXP_SUM exp_sum = exp_sum_portable(probabilities, keys);
    for (std::size_t j = 0; j < keys; ++j)
        probabilities[j] = std::exp(probabilities[j] - exp_sum.largest) / exp_sum.sum;
    // The context is accumulated, so it must start at zero; with no keys it stays zero.
    std::fill(context, context + head_size, 0.0f);
    for (std::size_t j = 0; j < keys; ++j)
        for (std::size_t c = 0; c < head_size; ++c)
            context[c] += probabilities[j] * rows[j][value_offset + c];
}

// Entries are positional and the matvec ones share one type, so a swapped pair would compile: keep
// the order of the struct's fields, float16 before int16.
const MATVEC_KERNELS portable_kernels{nullptr,           int8_portable,    float16_portable,        int16_portable,
                                      bfloat16_portable, exp_sum_portable, head_attention_portable, first_above_portable};
// int16 and bfloat16 weights are rare in shipped models; they keep the portable loops.
const MATVEC_KERNELS avx2_kernels{avx2::float32,     avx2::int8,    avx2::float16,        int16_portable,
                                  bfloat16_portable, avx2::exp_sum, avx2::head_attention, avx2::first_above};

std::atomic<KernelSet>& chosen_set() {
    // Initialised on first use, so it is ready even for a caller running during static
    // initialisation.
    static std::atomic<KernelSet> set{cpu_supports_avx2_kernels() ? KernelSet::AVX2 : KernelSet::PORTABLE};
    return set;
}

}  // namespace

// Asked of the processor directly: not every compiler's built-in knows F16C, and the system must
// also save the wide registers (OSXSAVE, XCR0) for AVX2 to be usable.
bool cpu_supports_avx2_kernels() {
#if defined(__x86_64__) || defined(__i386__)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx))
        return false;
    // Copied out now because the leaf 7 query reuses the same variables.
    const bool fma = ecx & (1u << 12);
    const bool osxsave = ecx & (1u << 27);
    const bool f16c = ecx & (1u << 29);
    if (!fma || !osxsave || !f16c)
        return false;
    unsigned xcr0_low = 0, xcr0_high = 0;
    // Without OSXSAVE this instruction faults, so the test above must come first.
    __asm__("xgetbv" : "=a"(xcr0_low), "=d"(xcr0_high) : "c"(0));
    // Bits 1 and 2 are the XMM and YMM state, and both are needed: 7 passes, 3 does not.
    if ((xcr0_low & 6u) != 6u)
        return false;
    if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx))
        return false;
    return ebx & (1u << 5);
#else
    return false;
#endif
}

// An unsupported request quietly gets the portable table, whereas `select_kernel_set` refuses it.
const MATVEC_KERNELS& matvec_kernels(KernelSet set) {
    return set == KernelSet::AVX2 && cpu_supports_avx2_kernels() ? avx2_kernels : portable_kernels;
}

KernelSet active_kernel_set() { return chosen_set().load(); }

bool select_kernel_set(KernelSet set) {
    if (set == KernelSet::AVX2 && !cpu_supports_avx2_kernels())
        return false;
    chosen_set().store(set);
    return true;
}

// `row` is not checked against `rows`, and `out` needs room for `cols` floats.
void weight_row(const WEIGHT_MATRIX& w, std::size_t row, float* out) {
    const std::size_t first = row * w.cols;
    const float divisor = w.row_scales ? w.row_scales[row] : w.scale;
    switch (w.type) {
    case DataType::FLOAT32:
        std::memcpy(out, static_cast<const float*>(w.data) + first, w.cols * sizeof(float));
        return;
    case DataType::INT8:
        for (std::size_t c = 0; c < w.cols; ++c)
            out[c] = float(static_cast<const std::int8_t*>(w.data)[first + c]) / divisor;
        return;
    case DataType::INT16:
        for (std::size_t c = 0; c < w.cols; ++c)
            out[c] = float(static_cast<const std::int16_t*>(w.data)[first + c]) / divisor;
        return;
    case DataType::FLOAT16:
        for (std::size_t c = 0; c < w.cols; ++c)
            out[c] = float16_to_float(static_cast<const std::uint16_t*>(w.data)[first + c]);
        return;
    case DataType::BFLOAT16:
        for (std::size_t c = 0; c < w.cols; ++c)
            out[c] = bfloat16_to_float(static_cast<const std::uint16_t*>(w.data)[first + c]);
        return;
    case DataType::INT32:
        break;
    }
    // A type without a widening rule gives a row of zeros, so `out` is always written.
    std::memset(out, 0, w.cols * sizeof(float));
}

}  // namespace qelt::seq2seq
