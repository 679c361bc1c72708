/*
 * Checks the arithmetic kernels of the portable and the AVX2 set against plain loops in double
 * precision. make_matrix builds random weights in a stored type along with the values they stand
 * for; the expect_ functions feed a kernel, work out the same result the slow way and compare.
 * Those that draw random input seed their own generator, so a failing case repeats. The
 * parameterised suite runs them once per set and passes the set in directly; the active set is
 * shared state, changed in a single test that restores it.
 */
#include "mt/local/seq2seq/kernels.h"

#include "mt/local/seq2seq/half_float.h"
#include "seq2seq_models/model_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace qelt::seq2seq {
namespace {

// A weight matrix in one stored type with the float values it stands for.
struct STORED_MATRIX {
    std::vector<std::uint8_t> bytes;
    // One divisor per row, filled for every type but handed to the kernel for INT8 alone.
    std::vector<float> scales;
    std::vector<double> values;
    // Points into bytes and scales, so it is valid while those buffers live. Moving the matrix
    // keeps them, but the weight of a copy would still point into the original.
    WEIGHT_MATRIX weight;
};

STORED_MATRIX make_matrix(DataType type, std::size_t rows, std::size_t cols, std::minstd_rand& random) {
    std::uniform_int_distribution<int> bits(0, 0xffff);
    STORED_MATRIX m;
    m.bytes.resize(rows * cols * item_size(type));
    m.values.resize(rows * cols);
    for (std::size_t r = 0; r < rows; ++r)
        m.scales.push_back(float(20 + r));
    for (std::size_t i = 0; i < rows * cols; ++i) {
        // A stored integer divided by its divisor gives the weight. With INT8 and 7 columns, item
        // 8 lies in row 1, whose scale is 21, so a stored 42 means 2.0. INT16 has one divisor for
        // the whole matrix, which must equal the one put into the weight below.
        const float divisor = type == DataType::INT8 ? m.scales[i / cols] : type == DataType::INT16 ? 300.0f : 1.0f;
        // Moderate magnitudes: random bit patterns of 16-bit floats would include infinities.
        const std::uint16_t half = std::uint16_t(0x3000 + bits(random) % 0x1000) | std::uint16_t(bits(random) & 0x8000);
        // half lies in 0x3000 to 0x3fff plus a random sign, which is a magnitude from 0.125 to
        // just under 2.
        switch (type) {
        case DataType::FLOAT32: {
            const float value = float16_to_float(half);
            std::memcpy(&m.bytes[4 * i], &value, 4);
            m.values[i] = value;
            break;
        }
        case DataType::INT8: {
            // The remainder, 0 to 254, less 127 gives -127 to 127, so -128 does not occur.
            const auto q = std::int8_t(bits(random) % 255 - 127);
            std::memcpy(&m.bytes[i], &q, 1);
            m.values[i] = double(q) / divisor;
            break;
        }
        case DataType::INT16: {
            // Covers the full 16-bit range, so after the division by 300 the values reach about
            // 109 either way.
            const auto q = std::int16_t(bits(random) - 0x8000);
            std::memcpy(&m.bytes[2 * i], &q, 2);
            m.values[i] = double(q) / divisor;
            break;
        }
        case DataType::FLOAT16:
            std::memcpy(&m.bytes[2 * i], &half, 2);
            m.values[i] = float16_to_float(half);
            break;
        case DataType::BFLOAT16: {
            // bfloat16 keeps fewer mantissa bits than a half, so the expected value is read back
            // from the narrowed pattern.
            const std::uint16_t brain = writer::float_to_bfloat16(float16_to_float(half));
            std::memcpy(&m.bytes[2 * i], &brain, 2);
            m.values[i] = bfloat16_to_float(brain);
            break;
        }
        default:
            break;
        }
    }
    m.weight = {type, rows, cols, m.bytes.data(), type == DataType::INT8 ? m.scales.data() : nullptr,
                type == DataType::INT16 ? 300.0f : 1.0f};
    return m;
}

MATVEC_FUNCTION kernel_of(const MATVEC_KERNELS& kernels, DataType type) {
    switch (type) {
    case DataType::FLOAT32: return kernels.float32;
    case DataType::INT8: return kernels.int8;
    case DataType::INT16: return kernels.int16;
    case DataType::FLOAT16: return kernels.float16;
    case DataType::BFLOAT16: return kernels.bfloat16;
    default: return nullptr;
    }
}

void expect_products(KernelSet set) {
    std::minstd_rand random(7);
    std::uniform_real_distribution<float> uniform(-2, 2);
    const DataType types[] = {DataType::FLOAT32, DataType::INT8, DataType::INT16, DataType::FLOAT16, DataType::BFLOAT16};
    // Widths around the 8-wide blocks of the vector kernels; one to five vectors (beyond the four
    // that share a row read). The row ranges cover blocks of rows with and without rows left over,
    // and matrices long enough for the rows ahead to be fetched early. Even vector counts add a bias.
    struct ROWS_CASE {
        std::size_t rows, begin, end;
    };
    // Rows from begin up to but not including end are computed: {5, 1, 4} writes rows 1 to 3 and
    // must leave 0 and 4 alone.
    const ROWS_CASE row_cases[] = {{5, 1, 4}, {21, 1, 20}, {300, 3, 297}};
    for (const DataType type : types) {
        // The portable set leaves float32 products to Eigen.
        if (!kernel_of(matvec_kernels(set), type))
            continue;
        for (const ROWS_CASE& rows_case : row_cases) {
            for (const std::size_t cols : {1u, 7u, 8u, 9u, 16u, 23u, 41u, 64u})
                for (std::size_t n = 1; n <= 5; ++n) {
                    SCOPED_TRACE(::testing::Message() << "type " << int(type) << " rows " << rows_case.rows << " cols "
                                                      << cols << " vectors " << n);
                    const std::size_t rows = rows_case.rows;
                    const STORED_MATRIX m = make_matrix(type, rows, cols, random);
                    std::vector<float> x(n * cols);
                    for (float& v : x)
                        v = uniform(random);
                    std::vector<float> bias(rows);
                    for (float& b : bias)
                        b = uniform(random);
                    const float* added = n % 2 == 0 ? bias.data() : nullptr;
                    // A range of rows only, into a wider output: the others stay as they were.
                    const std::size_t ldy = rows + 2;
                    // Results of successive vectors start ldy apart; the -99 fill reveals a write
                    // outside the range, the two spare slots included.
                    std::vector<float> y(n * ldy, -99.0f);
                    kernel_of(matvec_kernels(set), type)(m.weight, added, x.data(), n, y.data(), ldy, rows_case.begin,
                                                         rows_case.end);
                    for (std::size_t v = 0; v < n; ++v)
                        for (std::size_t r = 0; r < ldy; ++r) {
                            if (r < rows_case.begin || r >= rows_case.end) {
                                EXPECT_EQ(y[v * ldy + r], -99.0f);
                                continue;
                            }
                            double want = added ? added[r] : 0.0;
                            // Rounding error grows with the size of the terms, not with their sum,
                            // which may nearly cancel. Terms of 100 and -99.9 sum to 0.1 but allow
                            // an error of about 2e-4; the added 1e-7 covers rows whose terms are
                            // all tiny.
                            double magnitude = std::abs(want);
                            for (std::size_t c = 0; c < cols; ++c) {
                                want += m.values[r * cols + c] * x[v * cols + c];
                                magnitude += std::abs(m.values[r * cols + c] * x[v * cols + c]);
                            }
                            EXPECT_NEAR(y[v * ldy + r], want, 1e-6 * magnitude + 1e-7) << "vector " << v << " row " << r;
                        }
                }
        }
    }
}

// The kernel returns the largest value and the sum of exp(x - largest). With the largest
// subtracted first, no term exceeds 1, so large inputs cannot make the sum overflow; 17 equal
// values give a sum of 17.
void expect_exp_sums(KernelSet set) {
    std::minstd_rand random(5);
    std::uniform_real_distribution<float> uniform(-30, 30);
    // Lengths around the 8- and 16-wide blocks; rows with values far below the largest (whose
    // exponentials vanish), the lowest float (a disabled token) and one repeated value.
    for (const std::size_t n : {1u, 5u, 8u, 15u, 16u, 17u, 33u, 1000u}) {
        for (int kind = 0; kind < 3; ++kind) {
            SCOPED_TRACE(::testing::Message() << "length " << n << " kind " << kind);
            std::vector<float> x(n);
            for (float& v : x)
                v = kind == 2 ? 4.5f : uniform(random);
            // In a row of one, both assignments hit the same element, which leaves -200 as the
            // largest value and a sum of 1.
            if (kind == 1) {
                x[n / 2] = std::numeric_limits<float>::lowest();
                x[n - 1] = -200;
            }
            const double largest = *std::max_element(x.begin(), x.end());
            double want = 0;
            for (const float v : x)
                want += std::exp(double(v) - largest);
            const EXP_SUM got = matvec_kernels(set).exp_sum(x.data(), n);
            EXPECT_EQ(got.largest, float(largest));
            EXPECT_NEAR(got.sum, want, 2e-6 * want);
        }
    }
}

void expect_first_above(KernelSet set) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Lengths around the 8- and 32-wide runs. Every value is at or below the threshold (equal is not
    // above, nor is a NaN) except those placed at `at`: the first of them is the answer.
    for (const std::size_t n : {0u, 1u, 7u, 8u, 9u, 31u, 32u, 33u, 40u, 64u, 100u, 1000u}) {
        std::vector<float> x(n);
        for (std::size_t i = 0; i < n; ++i)
            x[i] = i % 3 == 0 ? 2.0f : i % 3 == 1 ? -50.0f : nan;
        // The length itself is the answer when nothing is found, which makes it 0 for an empty
        // row.
        EXPECT_EQ(matvec_kernels(set).first_above(x.data(), n, 2.0f), n) << "length " << n << " none above";
        // 37 shares no factor with 8 or 32, so the sparse steps through the long row still land on
        // varying places within a run.
        for (std::size_t at = 0; at < n; at += n > 100 ? 37 : 1) {
            SCOPED_TRACE(::testing::Message() << "length " << n << " above at " << at);
            std::vector<float> y = x;
            y[at] = 2.5f;
            if (at + 3 < n)
                y[at + 3] = 9.0f;
            EXPECT_EQ(matvec_kernels(set).first_above(y.data(), n, 2.0f), at);
            // With the threshold raised to 2.5 the first placed value merely equals it, so the
            // search must go on. For length 9, a value at 2 gives 5, and one at 7 gives 9, as its
            // second value would lie outside.
            EXPECT_EQ(matvec_kernels(set).first_above(y.data(), n, 2.5f), at + 3 < n ? at + 3 : n);
        }
    }
}

// Scores each key by its dot product with the query plus the optional bias, turns the scores into
// probabilities by softmax and sums the values weighted by them. The kernel has to deliver both
// the probabilities and that sum.
void expect_head_attention(KernelSet set) {
    std::minstd_rand random(9);
    std::uniform_real_distribution<float> uniform(-1.5f, 1.5f);
    // Head sizes around the 8- and 16-wide blocks, key counts around 8; rows scattered in one buffer
    // with the value at a distance from its key, as the decoder's caches hold them.
    for (const std::size_t head_size : {1u, 7u, 8u, 9u, 16u, 24u, 41u, 64u})
        for (const std::size_t keys : {1u, 3u, 8u, 13u})
            for (const bool with_bias : {false, true}) {
                SCOPED_TRACE(::testing::Message() << "head size " << head_size << " keys " << keys << " bias "
                                                  << with_bias);
                const std::size_t value_offset = 2 * head_size + 3;
                // The value fits inside its row: with head size 8 the key takes 0 to 7, the value
                // 19 to 26, and the row is 29 long.
                const std::size_t stride = 3 * head_size + 5;
                std::vector<float> buffer(stride * keys * 2);
                for (float& v : buffer)
                    v = uniform(random);
                std::vector<float> query(head_size), bias(keys);
                for (float& v : query)
                    v = uniform(random);
                for (float& v : bias)
                    v = 4 * uniform(random);
                std::vector<const float*> rows;
                // Every other row, last first: the rows need not follow each other.
                for (std::size_t j = 0; j < keys; ++j)
                    rows.push_back(buffer.data() + (2 * (keys - 1 - j) + 1) * stride);
                std::vector<double> scores(keys);
                double largest = -1e300;
                for (std::size_t j = 0; j < keys; ++j) {
                    scores[j] = with_bias ? bias[j] : 0.0;
                    for (std::size_t c = 0; c < head_size; ++c)
                        scores[j] += double(query[c]) * rows[j][c];
                    largest = std::max(largest, scores[j]);
                }
                double total = 0;
                // Each score is replaced by its exponential as it is added, so from here on
                // scores[j] / total is a probability.
                for (double& score : scores)
                    total += score = std::exp(score - largest);
                // A probability cannot be -1, so a slot the kernel skips fails the check; the
                // extra context slot reveals a write beyond the head size.
                std::vector<float> probabilities(keys, -1.0f), context(head_size + 1, -7.0f);
                matvec_kernels(set).head_attention(query.data(), rows.data(), keys, value_offset, head_size,
                                                   with_bias ? bias.data() : nullptr, probabilities.data(),
                                                   context.data());
                for (std::size_t j = 0; j < keys; ++j)
                    EXPECT_NEAR(probabilities[j], scores[j] / total, 1e-6) << "key " << j;
                for (std::size_t c = 0; c < head_size; ++c) {
                    double want = 0;
                    for (std::size_t j = 0; j < keys; ++j)
                        want += scores[j] / total * rows[j][value_offset + c];
                    EXPECT_NEAR(context[c], want, 2e-6) << "column " << c;
                }
                EXPECT_EQ(context[head_size], -7.0f);
            }
}

// Every kernel test runs for both sets; the AVX2 set only where the processor has it.
class Seq2SeqKernelSet : public ::testing::TestWithParam<KernelSet> {
protected:
    // Skipping here keeps the test body from running, where AVX2 instructions would fault on a
    // processor that lacks them.
    void SetUp() override {
        if (GetParam() == KernelSet::AVX2 && !cpu_supports_avx2_kernels())
            GTEST_SKIP() << "this processor lacks AVX2, FMA or F16C";
    }
};

TEST_P(Seq2SeqKernelSet, ProductsOfEveryStoredType) { expect_products(GetParam()); }

TEST_P(Seq2SeqKernelSet, ExpSums) { expect_exp_sums(GetParam()); }

TEST_P(Seq2SeqKernelSet, HeadAttention) { expect_head_attention(GetParam()); }

TEST_P(Seq2SeqKernelSet, FirstAbove) { expect_first_above(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Kernels, Seq2SeqKernelSet, ::testing::Values(KernelSet::PORTABLE, KernelSet::AVX2),
                         [](const ::testing::TestParamInfo<KernelSet>& info) {
                             return info.param == KernelSet::AVX2 ? "Avx2" : "Portable";
                         });

TEST(Seq2SeqKernels, ASetTheProcessorLacksIsNeverChosen) {
    // The choice outlives this test, so the set found here is put back at the end.
    const KernelSet before = active_kernel_set();
    EXPECT_TRUE(select_kernel_set(KernelSet::PORTABLE));
    EXPECT_EQ(active_kernel_set(), KernelSet::PORTABLE);
    // A refused selection returns false and leaves the portable set chosen above in place.
    EXPECT_EQ(select_kernel_set(KernelSet::AVX2), cpu_supports_avx2_kernels());
    EXPECT_EQ(active_kernel_set(), cpu_supports_avx2_kernels() ? KernelSet::AVX2 : KernelSet::PORTABLE);
    select_kernel_set(before);
}

TEST(Seq2SeqKernels, EmbeddingRowsWidenEveryStoredType) {
    std::minstd_rand random(11);
    for (const DataType type : {DataType::INT8, DataType::INT16, DataType::FLOAT16, DataType::BFLOAT16}) {
        SCOPED_TRACE(int(type));
        const STORED_MATRIX m = make_matrix(type, 3, 6, random);
        std::vector<float> row(6);
        // Row 2 of 6 columns starts at item 12; for INT8 its scale is 22, not the first row's 20.
        weight_row(m.weight, 2, row.data());
        for (std::size_t c = 0; c < 6; ++c)
            EXPECT_NEAR(row[c], m.values[12 + c], 1e-6 * std::abs(m.values[12 + c]));
    }
}

}  // namespace
}  // namespace qelt::seq2seq
