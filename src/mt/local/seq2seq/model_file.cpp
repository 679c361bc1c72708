#include "mt/local/seq2seq/model_file.h"

#include "mt/local/seq2seq/half_float.h"

#include <linux/mman.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <set>

namespace qelt::seq2seq {

namespace {

// Reads little-endian fields from a stream and remembers the first failure.
class CFieldReader {
public:
    explicit CFieldReader(std::istream& stream) : in(stream) {}

    template <typename T>
    bool number(T& value) {
        unsigned char raw[sizeof(T)];
        if (!exact(raw, sizeof raw))
            return false;
        std::make_unsigned_t<T> bits = 0;
        for (std::size_t i = sizeof(T); i-- > 0;)
            bits = static_cast<std::make_unsigned_t<T>>((bits << 8) | raw[i]);
        value = static_cast<T>(bits);
        return true;
    }

    // A u16 byte count that includes a terminating NUL, then the bytes.
    bool text(std::string& value) {
        std::uint16_t length = 0;
        if (!number(length) || length == 0)
            return false;
        value.resize(length);
        if (!exact(value.data(), length))
            return false;
        value.resize(std::strlen(value.c_str()));
        return true;
    }

    // Reads `size` bytes. A stream that says how much it holds is never asked for more; one that
    // does not is read in steps, so a damaged length costs no more memory than the data present.
    bool block(std::size_t size, std::vector<std::uint8_t>& out) {
        out.clear();
        const std::streamsize available = in.rdbuf()->in_avail();
        if (available > 0 && std::size_t(available) >= size) {
            out.resize(size);
            return exact(out.data(), size);
        }
        constexpr std::size_t step = std::size_t(1) << 20;
        while (out.size() < size) {
            const std::size_t start = out.size();
            const std::size_t more = std::min(size - start, std::max(step, start));
            out.resize(start + more);
            if (!exact(out.data() + start, more)) {
                out = {};
                return false;
            }
        }
        return true;
    }

private:
    bool exact(void* data, std::size_t size) {
        in.read(static_cast<char*>(data), static_cast<std::streamsize>(size));
        return in.gcount() == static_cast<std::streamsize>(size);
    }

    std::istream& in;
};

constexpr std::size_t large_page = std::size_t(2) << 20;
// Variables from this size on are the weight matrices.
constexpr std::size_t large_variable = large_page / 8;

// Each decoding step reads every weight of the decoder once, tens of megabytes: in 4 KiB pages
// that is a page-table walk every few kilobytes, in 2 MiB pages almost none (steps ran 3–6 %
// faster). The variables were filled as they were read, so their memory is moved into large
// pages now: the 2 MiB extents they touch, which the allocator's adjacent mappings usually
// share. Moving keeps the contents; where the system cannot (an older kernel, an extent that
// crosses into another mapping) the pages stay as they are.
void move_into_large_pages(const std::map<std::string, MODEL_VARIABLE, std::less<>>& variables) {
    std::set<std::uintptr_t> extents;
    for (const auto& entry : variables) {
        const std::vector<std::uint8_t>& bytes = entry.second.bytes;
        if (bytes.size() < large_variable)
            continue;
        const auto begin = reinterpret_cast<std::uintptr_t>(bytes.data());
        for (std::uintptr_t extent = begin & ~(large_page - 1); extent < begin + bytes.size(); extent += large_page)
            extents.insert(extent);
    }
    for (const std::uintptr_t extent : extents)
        madvise(reinterpret_cast<void*>(extent), large_page, MADV_COLLAPSE);
}

bool type_of_item_size(std::uint8_t size, DataType& type) {
    switch (size) {
    case 4: type = DataType::FLOAT32; return true;
    case 2: type = DataType::INT16; return true;
    case 1: type = DataType::INT8; return true;
    default: return false;
    }
}

// The byte count of `dims` items, or false when it does not fit in 64 bits.
bool byte_count_of(const std::vector<std::uint32_t>& dims, DataType type, std::size_t& bytes) {
    std::size_t total = item_size(type);
    for (const std::uint32_t dim : dims) {
        if (dim != 0 && total > std::numeric_limits<std::size_t>::max() / dim)
            return false;
        total *= dim;
    }
    bytes = total;
    return true;
}

std::string read_variable(CFieldReader& reader, std::uint32_t version, std::string& name, MODEL_VARIABLE& variable) {
    std::uint8_t rank = 0;
    if (!reader.text(name) || !reader.number(rank))
        return "truncated variable header";
    variable.dims.resize(rank);
    for (std::uint32_t& dim : variable.dims)
        if (!reader.number(dim))
            return "truncated dimensions of " + name;
    std::uint32_t stored = 0;
    std::size_t bytes = 0;
    if (version >= 4) {
        std::uint8_t type = 0;
        if (!reader.number(type) || !reader.number(stored))
            return "truncated type of " + name;
        if (type > std::uint8_t(DataType::BFLOAT16))
            return "unknown data type of " + name;
        variable.type = DataType(type);
        bytes = stored;
    } else {
        std::uint8_t size = 0;
        if (!reader.number(size) || !reader.number(stored))
            return "truncated type of " + name;
        if (!type_of_item_size(size, variable.type))
            return "unknown item size of " + name;
        bytes = std::size_t(stored) * size;
    }
    std::size_t expected = 0;
    if (!byte_count_of(variable.dims, variable.type, expected) || expected != bytes)
        return "byte count of " + name + " does not match its dimensions";
    if (!reader.block(bytes, variable.bytes))
        return "truncated data of " + name;
    return {};
}

}  // namespace

std::size_t item_size(DataType type) {
    switch (type) {
    case DataType::INT8: return 1;
    case DataType::INT16:
    case DataType::FLOAT16:
    case DataType::BFLOAT16: return 2;
    case DataType::FLOAT32:
    case DataType::INT32: return 4;
    }
    return 1;
}

float MODEL_VARIABLE::value(std::size_t index) const {
    const std::uint8_t* at = bytes.data() + index * item_size(type);
    switch (type) {
    case DataType::FLOAT32: { float v; std::memcpy(&v, at, 4); return v; }
    case DataType::INT8: return float(std::int8_t(at[0]));
    case DataType::INT16: { std::int16_t v; std::memcpy(&v, at, 2); return float(v); }
    case DataType::INT32: { std::int32_t v; std::memcpy(&v, at, 4); return float(v); }
    case DataType::FLOAT16: { std::uint16_t v; std::memcpy(&v, at, 2); return float16_to_float(v); }
    case DataType::BFLOAT16: { std::uint16_t v; std::memcpy(&v, at, 2); return bfloat16_to_float(v); }
    }
    return 0;
}

std::string CModelVariables::read(std::istream& in) {
    CFieldReader reader(in);
    if (!reader.number(binary_version))
        return "truncated model file";
    if (binary_version == 0 || binary_version > newest_binary_version)
        return "unsupported model file version " + std::to_string(binary_version);
    // The model's name and revision exist from version 2, aliases from version 3.
    spec_revision = 1;
    if (binary_version >= 2 && (!reader.text(spec_name) || !reader.number(spec_revision)))
        return "truncated model header";
    std::uint32_t count = 0;
    if (!reader.number(count))
        return "truncated variable count";
    for (std::uint32_t i = 0; i < count; ++i) {
        std::string name;
        MODEL_VARIABLE variable;
        if (std::string error = read_variable(reader, binary_version, name, variable); !error.empty())
            return error;
        if (!variables.emplace(std::move(name), std::move(variable)).second)
            return "variable stored twice";
    }
    move_into_large_pages(variables);
    if (binary_version < 3)
        return {};
    if (!reader.number(count))
        return "truncated alias count";
    for (std::uint32_t i = 0; i < count; ++i) {
        std::string alias;
        std::string target;
        if (!reader.text(alias) || !reader.text(target))
            return "truncated alias";
        aliases.insert_or_assign(std::move(alias), std::move(target));
    }
    return {};
}

const MODEL_VARIABLE* CModelVariables::find(std::string_view name) const {
    if (const auto it = variables.find(name); it != variables.end())
        return &it->second;
    if (const auto it = aliases.find(name); it != aliases.end()) {
        const auto target = variables.find(it->second);
        return target == variables.end() ? nullptr : &target->second;
    }
    constexpr std::string_view scale = "_scale";
    if (name.size() > scale.size() && name.ends_with(scale)) {
        const auto it = aliases.find(name.substr(0, name.size() - scale.size()));
        if (it != aliases.end()) {
            const auto target = variables.find(it->second + std::string(scale));
            return target == variables.end() ? nullptr : &target->second;
        }
    }
    return nullptr;
}

float CModelVariables::option(std::string_view name, float fallback) const {
    const MODEL_VARIABLE* variable = find(name);
    if (!variable || variable->count() != 1)
        return fallback;
    return variable->value(0);
}

}  // namespace qelt::seq2seq
