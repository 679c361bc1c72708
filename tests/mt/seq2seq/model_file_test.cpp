/*
 * Feeds model files, written by hand or by CModelBinWriter, to CModelVariables::read and checks
 * what can be looked up afterwards. A file holds a version, a model name and revision, the
 * variables with their dimensions, type and bytes, and then the aliases; older versions lack some
 * of these. read returns an empty text on success and the reason otherwise, so tests check that
 * text before they use find and option. Some damaged files are made by patching bytes at computed
 * offsets, which rely on this order and on little-endian numbers.
 */
#include "mt/local/seq2seq/model_file.h"

#include "mt/local/seq2seq/half_float.h"
#include "seq2seq_models/model_writer.h"
#include "testing/peak_memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

namespace qelt::seq2seq {
namespace {

using writer::CModelBinWriter;

std::string read_error(const std::string& bytes, CModelVariables& variables) {
    std::istringstream in(bytes);
    return variables.read(in);
}

std::string read_error(const std::string& bytes) {
    CModelVariables variables;
    return read_error(bytes, variables);
}

// Serves its bytes one at a time and never says how many remain, like a pipe or an inflating
// stream.
class CTrickleBuffer : public std::streambuf {
public:
    explicit CTrickleBuffer(std::string bytes) : data(std::move(bytes)) {}

protected:
    // Called when the one-byte get area is used up. It loads the next byte into current and makes
    // that the whole get area, without consuming it, as streambuf requires.
    int_type underflow() override {
        if (position >= data.size())
            return traits_type::eof();
        current = data[position++];
        setg(&current, &current, &current + 1);
        // to_int_type keeps a byte of 0xff apart from eof, which a plain conversion of a signed
        // char would not.
        return traits_type::to_int_type(current);
    }

private:
    std::string data;
    std::size_t position = 0;
    char current = 0;
};

// Version 6, "TransformerSpec" revision 7, two variables and one alias, byte by byte.
const std::string small_file = std::string(
    "\x06\x00\x00\x00"                          // binary version
    "\x10\x00" "TransformerSpec\0"              // model name with its NUL
    "\x07\x00\x00\x00"                          // revision
    "\x02\x00\x00\x00"                          // variables
    "\x07\x00" "a/bias\0"                       // name
    "\x01" "\x02\x00\x00\x00"                   // rank 1, [2]
    "\x00" "\x08\x00\x00\x00"                   // float32, 8 bytes
    "\x00\x00\x80\x3f" "\x00\x00\x00\xc0"       // 1.0, -2.0
    "\x0a\x00" "b/heads\0\0\0"                  // a name whose count includes two extra NULs
    "\x00"                                      // rank 0
    "\x02" "\x02\x00\x00\x00"                   // int16, 2 bytes
    "\x08\x00"                                  // 8
    "\x01\x00\x00\x00"                          // aliases
    "\x07\x00" "c/bias\0"
    "\x07\x00" "a/bias\0",
    4 + 2 + 16 + 4 + 4 + 2 + 7 + 5 + 5 + 8 + 2 + 10 + 1 + 5 + 2 + 4 + 9 + 9);

TEST(Seq2SeqModelFile, ReadsVariablesOptionsAndAliasesOfAHandWrittenFile) {
    CModelVariables variables;
    ASSERT_EQ(read_error(small_file, variables), "");
    EXPECT_EQ(variables.binary_version, 6u);
    EXPECT_EQ(variables.spec_name, "TransformerSpec");
    EXPECT_EQ(variables.spec_revision, 7u);
    const MODEL_VARIABLE* bias = variables.find("a/bias");
    ASSERT_TRUE(bias);
    EXPECT_EQ(bias->dims, std::vector<std::uint32_t>{2});
    EXPECT_EQ(bias->value(0), 1.0f);
    EXPECT_EQ(bias->value(1), -2.0f);
    EXPECT_EQ(variables.find("c/bias"), bias);
    // The int16 8 is widened to float. The name is found without its three trailing NULs, though
    // its stored count of 10 includes them.
    EXPECT_EQ(variables.option("b/heads", 0), 8.0f);
    EXPECT_EQ(variables.option("missing", 3), 3.0f);
    // A vector is no option.
    EXPECT_EQ(variables.option("a/bias", 5), 5.0f);
    EXPECT_EQ(variables.find("d/bias"), nullptr);
}

TEST(Seq2SeqModelFile, EveryTruncationIsRefused) {
    // Covers cuts to 0 up to 98 of the 99 bytes, among them one right before the alias count,
    // where the variables are complete but the file is not.
    for (std::size_t size = 0; size < small_file.size(); ++size) {
        SCOPED_TRACE(size);
        EXPECT_NE(read_error(small_file.substr(0, size)), "");
    }
}

TEST(Seq2SeqModelFile, EveryStoredTypeGivesItsValues) {
    const std::vector<float> values = {0.5f, -1.25f, 3.0f, 0.0f, -0.0625f, 2.5f};
    struct Case {
        DataType type;
        // Largest difference from the written values that the type's precision allows.
        float tolerance;
    };
    // The values have few significant bits, so the float types hold them exactly. Integers are
    // allowed half a step, the step being the largest magnitude, 3, over the type's largest
    // integer: for INT8 that is 3 / 127 / 2, about 0.012.
    const Case cases[] = {
        {DataType::FLOAT32, 0}, {DataType::FLOAT16, 0}, {DataType::BFLOAT16, 0},
        {DataType::INT8, 3.0f / 127 / 2}, {DataType::INT16, 3.0f / 32767 / 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.type));
        CModelBinWriter file;
        file.add_weight("w/weight", {2, 3}, values, c.type);
        CModelVariables variables;
        ASSERT_EQ(read_error(file.bytes(), variables), "");
        const MODEL_VARIABLE* weight = variables.find("w/weight");
        ASSERT_TRUE(weight);
        EXPECT_EQ(weight->type, c.type);
        EXPECT_EQ(weight->bytes.size(), 6 * item_size(c.type));
        const MODEL_VARIABLE* scale = variables.find("w/weight_scale");
        ASSERT_EQ(scale != nullptr, c.type == DataType::INT8 || c.type == DataType::INT16);
        if (scale) {
            // INT8 has a divisor for each of the two rows, INT16 a single one of rank 0.
            const std::vector<std::uint32_t> dims = c.type == DataType::INT8 ? std::vector<std::uint32_t>{2}
                                                                              : std::vector<std::uint32_t>{};
            ASSERT_EQ(scale->dims, dims);
        }
        for (std::size_t i = 0; i < values.size(); ++i) {
            // Item 4 lies in row 1 of the three-column matrix, so INT8 divides it by scale 1; the
            // lone INT16 scale serves all items.
            const float divisor = !scale ? 1.0f : scale->value(scale->count() == 1 ? 0 : i / 3);
            EXPECT_NEAR(weight->value(i) / divisor, values[i], c.tolerance) << i;
        }
    }
}

TEST(Seq2SeqModelFile, OptionsOfEveryNumberType) {
    CModelBinWriter file;
    file.add_option("o/int8", DataType::INT8, -1);
    file.add_option("o/int16", DataType::INT16, 300);
    // 70000 does not fit 16 bits, and the 300 above does not fit 8, so reading too narrow a type
    // would show.
    file.add_option("o/int32", DataType::INT32, 70000);
    file.add_option("o/float32", DataType::FLOAT32, 0.25);
    file.add_option("o/float16", DataType::FLOAT16, 1.5);
    CModelVariables variables;
    ASSERT_EQ(read_error(file.bytes(), variables), "");
    EXPECT_EQ(variables.option("o/int8", 0), -1.0f);
    EXPECT_EQ(variables.option("o/int16", 0), 300.0f);
    EXPECT_EQ(variables.option("o/int32", 0), 70000.0f);
    EXPECT_EQ(variables.option("o/float32", 0), 0.25f);
    EXPECT_EQ(variables.option("o/float16", 0), 1.5f);
}

TEST(Seq2SeqModelFile, AnAliasFindsItsTargetsScaleUnlessItHasItsOwn) {
    CModelBinWriter file;
    file.add_weight("a/weight", {2, 2}, {1, 2, 3, 4}, DataType::INT8);
    file.add_weight("b/weight", {2, 2}, {1, 2, 3, 4}, DataType::INT8);
    // The bytes are the floats 1.0 and 2.0; the length is given because they contain NULs.
    file.add_raw("c/weight_scale", DataType::FLOAT32, {2}, std::string("\x00\x00\x80\x3f\x00\x00\x00\x40", 8));
    file.add_alias("c/weight", "b/weight");
    file.add_alias("d/weight", "a/weight");
    // Reading accepts an alias whose target is absent; the lookups then find nothing.
    file.add_alias("e/weight", "missing/weight");
    CModelVariables variables;
    ASSERT_EQ(read_error(file.bytes(), variables), "");
    EXPECT_EQ(variables.find("d/weight"), variables.find("a/weight"));
    // No d/weight_scale is stored: the lookup has to go through the alias of d/weight to a/weight
    // and take the scale beside it.
    EXPECT_EQ(variables.find("d/weight_scale"), variables.find("a/weight_scale"));
    EXPECT_NE(variables.find("c/weight_scale"), variables.find("b/weight_scale"));
    EXPECT_EQ(variables.find("c/weight_scale")->value(1), 2.0f);
    EXPECT_EQ(variables.find("e/weight"), nullptr);
    EXPECT_EQ(variables.find("e/weight_scale"), nullptr);
}

TEST(Seq2SeqModelFile, OlderLayoutsAreReadAndNewerOnesRefused) {
    CModelBinWriter file;
    file.add_weight("w/weight", {2, 2}, {1, -2, 3, -4}, DataType::INT16);
    file.add_weight("w/bias", {2}, {0.5f, 1.5f}, DataType::FLOAT32);
    file.add_alias("v/bias", "w/bias");
    struct Case {
        std::uint32_t version;
        bool accepted;
        bool has_aliases;
    };
    // The model name appears from version 2 and aliases from version 3; 0 and 7 are the nearest
    // versions outside the accepted range.
    const Case cases[] = {{0, false, false}, {1, true, false}, {2, true, false}, {3, true, true},
                          {4, true, true},   {5, true, true},  {6, true, true},  {7, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        CModelVariables variables;
        const std::string error = read_error(file.bytes(c.version), variables);
        if (!c.accepted) {
            EXPECT_EQ(error, "unsupported model file version " + std::to_string(c.version));
            continue;
        }
        ASSERT_EQ(error, "");
        EXPECT_EQ(variables.spec_name, c.version >= 2 ? "TransformerSpec" : "");
        ASSERT_TRUE(variables.find("w/weight"));
        EXPECT_EQ(variables.find("w/weight")->type, DataType::INT16);
        EXPECT_EQ(variables.find("w/bias")->value(1), 1.5f);
        EXPECT_EQ(variables.find("v/bias") != nullptr, c.has_aliases);
    }
}

TEST(Seq2SeqModelFile, DamagedVariablesAreRefused) {
    struct Case {
        const char* name;
        DataType type;
        std::vector<std::uint32_t> dims;
        std::string bytes;
    };
    const std::uint32_t big = 0x10000;
    // Six floats need 24 bytes, so 20 and 28 are both refused, and four halves need 8, not 4. The
    // wrapping case carries no bytes: a product wrapped to 0 would match its byte count of 0, so
    // the overflow itself has to be noticed.
    const Case cases[] = {
        {"byte count below the dimensions", DataType::FLOAT32, {2, 3}, std::string(20, '\0')},
        {"byte count above the dimensions", DataType::FLOAT32, {2, 3}, std::string(28, '\0')},
        {"count of items instead of bytes", DataType::FLOAT16, {4}, std::string(4, '\0')},
        // 2^16 · 2^16 · 2^16 · 2^14 · 4 bytes wraps to 0 in 64 bits.
        {"dimensions whose product wraps", DataType::FLOAT32, {big, big, big, 0x4000}, std::string()},
        {"dimensions beyond any size", DataType::INT8, {0xffffffff, 0xffffffff, 0xffffffff}, std::string(1, '\0')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CModelBinWriter file;
        file.add_raw("w", c.type, c.dims, c.bytes);
        EXPECT_EQ(read_error(file.bytes()), "byte count of w does not match its dimensions");
    }
}

TEST(Seq2SeqModelFile, UnknownTypesAndItemSizesAndDuplicatesAreRefused) {
    CModelBinWriter file;
    file.add_raw("w", DataType::FLOAT32, {1}, std::string(4, '\0'));
    std::string unknown_type = file.bytes();
    // The type id follows name, rank and dimension.
    const std::size_t type_at = 4 + 18 + 4 + 4 + 4 + 1 + 4;
    unknown_type[type_at] = 6;
    EXPECT_EQ(read_error(unknown_type), "unknown data type of w");
    // Version 3 has an item size where version 6 has the type id, so the same offset serves; no
    // type has items of 3 bytes.
    std::string unknown_size = file.bytes(3);
    unknown_size[type_at] = 3;
    EXPECT_EQ(read_error(unknown_size), "unknown item size of w");
    std::string twice = file.bytes();
    // The whole record of w, from offset 30: 4 bytes of name, 1 of rank, 4 of dimension, 1 of
    // type, 4 of byte count and 4 of data.
    const std::string variable = twice.substr(4 + 18 + 4 + 4, 4 + 1 + 4 + 1 + 4 + 4);
    // The low byte of the variable count has to become 2, or the second record would be read as
    // the alias section.
    twice[4 + 18 + 4] = 2;
    twice.insert(4 + 18 + 4 + 4, variable);
    EXPECT_EQ(read_error(twice), "variable stored twice");
}

TEST(Seq2SeqModelFile, ALengthTheFileDoesNotHoldAllocatesNothingForIt) {
    CModelBinWriter file;
    // 4 GiB - 4 bytes announced, 16 present.
    file.add_raw("w", DataType::FLOAT32, {0x3fffffff}, std::string(16, '\x01'));
    std::string bytes = file.bytes();
    const std::string announced("\xfc\xff\xff\xff", 4);
    // The first match is the byte count, because the 0x10 that starts the model name's count is
    // followed by just one zero. The new count equals 0x3fffffff times 4, so it agrees with the
    // dimension and the reader gets as far as the data.
    bytes.replace(bytes.find(std::string("\x10\x00\x00\x00", 4)), 4, announced);
    {
        const testing::CPeakMemory memory;
        EXPECT_EQ(read_error(bytes), "truncated data of w");
        EXPECT_LT(memory.growth(), 64u << 20);
    }
    {
        const testing::CPeakMemory memory;
        // This stream cannot tell its length, so the shortage shows when the bytes run out.
        CTrickleBuffer buffer(bytes);
        std::istream in(&buffer);
        CModelVariables variables;
        EXPECT_EQ(variables.read(in), "truncated data of w");
        EXPECT_LT(memory.growth(), 64u << 20);
    }
}

// Weights of this size are moved into large pages once read; their bytes must stay as read.
TEST(Seq2SeqModelFile, LargeVariablesKeepTheirBytesAfterReading) {
    const std::size_t rows = 3 << 10, cols = 1 << 10;
    std::string stored(rows * cols, '\0');
    // Neighbouring bytes differ by 187 or 188 modulo 256, so a copy shifted by one place shows.
    for (std::size_t i = 0; i < stored.size(); ++i)
        stored[i] = char((i * 2654435761u) >> 13);
    CModelBinWriter file;
    file.add_raw("w/weight", DataType::INT8, {std::uint32_t(rows), std::uint32_t(cols)}, stored);
    CModelVariables variables;
    ASSERT_EQ(read_error(file.bytes(), variables), "");
    const MODEL_VARIABLE* weight = variables.find("w/weight");
    ASSERT_NE(weight, nullptr);
    // The sizes must agree first, as std::equal below reads as many items as stored has.
    ASSERT_EQ(weight->bytes.size(), stored.size());
    EXPECT_TRUE(std::equal(stored.begin(), stored.end(), weight->bytes.begin(),
                           [](char a, std::uint8_t b) { return std::uint8_t(a) == b; }));
}

TEST(Seq2SeqModelFile, AStreamThatTricklesIsReadWhole) {
    CTrickleBuffer buffer(small_file);
    std::istream in(&buffer);
    CModelVariables variables;
    ASSERT_EQ(variables.read(in), "");
    EXPECT_EQ(variables.find("c/bias")->value(1), -2.0f);
}

TEST(Seq2SeqModelFile, SixteenBitFloatsWidenExactlyAndNarrowToNearestEven) {
    struct Case {
        float value;
        std::uint16_t half;
        std::uint16_t brain;
    };
    const Case cases[] = {
        {0.0f, 0x0000, 0x0000},
        {-0.0f, 0x8000, 0x8000},
        {1.0f, 0x3c00, 0x3f80},
        {-2.5f, 0xc100, 0xc020},
        {65504.0f, 0x7bff, 0x4780},  // the largest half; rounds up in bfloat16
        {std::ldexp(1.0f, -24), 0x0001, 0x3380},   // smallest half subnormal
        {std::ldexp(1.0f, -14), 0x0400, 0x3880},   // smallest half normal
        {std::numeric_limits<float>::infinity(), 0x7c00, 0x7f80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // The patterns tell -0.0 from 0.0, which are equal when compared as floats.
        EXPECT_EQ(writer::float_to_float16(c.value), c.half);
        EXPECT_EQ(writer::float_to_bfloat16(c.value), c.brain);
        CModelBinWriter file;
        file.add_weight("h", {1}, {c.value}, DataType::FLOAT16);
        file.add_weight("b", {1}, {c.value}, DataType::BFLOAT16);
        CModelVariables variables;
        ASSERT_EQ(read_error(file.bytes(), variables), "");
        EXPECT_EQ(variables.find("h")->value(0), c.value);
        // bfloat16 may have rounded the value, as 65504 becomes 65536, so the comparison is with
        // the widened pattern.
        EXPECT_EQ(variables.find("b")->value(0), bfloat16_to_float(c.brain));
    }
    // Halfway cases go to the even neighbour; past the largest half is infinity.
    EXPECT_EQ(writer::float_to_float16(1.0f + std::ldexp(1.0f, -11)), 0x3c00);
    // Midway between 0x3c01 and 0x3c02, so this tie goes up where the one before went down.
    EXPECT_EQ(writer::float_to_float16(1.0f + 3 * std::ldexp(1.0f, -11)), 0x3c02);
    // 65520 is midway between 65504 and 65536, which a half cannot hold.
    EXPECT_EQ(writer::float_to_float16(65520.0f), 0x7c00);
    EXPECT_EQ(writer::float_to_bfloat16(1.0f + std::ldexp(1.0f, -8)), 0x3f80);
    // The same two ties at bfloat16's step of 2^-7: this one lies between 0x3f81 and 0x3f82.
    EXPECT_EQ(writer::float_to_bfloat16(1.0f + 3 * std::ldexp(1.0f, -8)), 0x3f82);
}

}  // namespace
}  // namespace qelt::seq2seq
