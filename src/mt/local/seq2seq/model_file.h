#pragma once
// The variables of a "model.bin": named, typed arrays (weights in the type they are stored in,
// rank-0 options) and aliases that make one name refer to another's data.

#include <cstdint>
#include <istream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace qelt::seq2seq {

enum class DataType : std::uint8_t { FLOAT32 = 0, INT8 = 1, INT16 = 2, INT32 = 3, FLOAT16 = 4, BFLOAT16 = 5 };

std::size_t item_size(DataType type);

struct MODEL_VARIABLE {
    DataType type = DataType::FLOAT32;
    std::vector<std::uint32_t> dims;
    // Row-major, little-endian, exactly the product of dims × item size.
    std::vector<std::uint8_t> bytes;

    std::size_t count() const { return bytes.size() / item_size(type); }
    // The value at `index` as a float, whatever the stored type.
    float value(std::size_t index) const;
};

// The newest layout and model revision this reader knows.
inline constexpr std::uint32_t newest_binary_version = 6;
inline constexpr std::uint32_t newest_transformer_revision = 7;

class CModelVariables {
public:
    // Reads the whole file; an error text on a file that is damaged, truncated or newer than this
    // reader. Nothing is allocated for a length that the stream does not hold.
    std::string read(std::istream& in);

    // Follows aliases; "<alias>_scale" falls back to "<target>_scale". Null when absent.
    const MODEL_VARIABLE* find(std::string_view name) const;
    // A rank-0 option as a number, or `fallback` when the model does not set it.
    float option(std::string_view name, float fallback) const;

    std::uint32_t binary_version = 0;
    std::string spec_name;
    std::uint32_t spec_revision = 0;

private:
    std::map<std::string, MODEL_VARIABLE, std::less<>> variables;
    std::map<std::string, std::string, std::less<>> aliases;
};

}  // namespace qelt::seq2seq
