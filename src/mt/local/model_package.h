#pragma once
// A local translation model shipped as one file: the files of a model folder and the tokenizer
// models, each compressed with raw deflate, behind a header that names the engine kind, the format
// version and the model's languages. Members are inflated one at a time when asked for, so a
// model loads from memory and is never unpacked on disk.

#include "base/inflate_budget.h"
#include "mt/local/seq2seq/model_reader.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <istream>
#include <optional>
#include <string>
#include <vector>

namespace qelt::mt::local {

inline constexpr std::uint16_t model_package_version = 0x0100;
inline constexpr std::string_view not_model_file_text = "不正确的模型文件。";
inline constexpr std::string_view unsupported_model_file_text = "未支持的模型文件。";
inline constexpr std::string_view model_too_large_text = "模型文件已损坏，或解压后过大。";

// What one member may inflate to. Weights barely shrink when packed and vocabularies to a third
// or a fifth; a member crafted to unpack to gigabytes is refused before it costs the memory.
inline constexpr INFLATE_LIMITS model_member_inflate_limits{100, std::uint64_t{16} << 20, std::uint64_t{64} << 30};

struct MODEL_PACKAGE_MEMBER {
    std::string name;
    // Absolute position in the file once the package is open; from the start of the data area
    // after write().
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
};

class CModelPackage {
public:
    // Reads the header and the member table; the data area is looked at only by read_member().
    // On false the object's contents are unspecified.
    bool open(const std::u16string& path);
    // The first member of exactly this name, or null.
    const MODEL_PACKAGE_MEMBER* find_member(std::string_view name) const;
    // Inflates the first member of exactly this name into `bytes` (replaced); false when there is
    // none, its range is not inside the file, it is not one complete raw deflate stream or it
    // inflates past its budget (model_member_inflate_limits).
    bool read_member(std::string_view name, std::vector<std::uint8_t>& bytes) const;
    // A member was refused because it inflates past its budget.
    bool too_large() const { return too_large_.load(); }
    void note_too_large() const { too_large_ = true; }
    // Writes a package with this object's type, version and strings and one member per input
    // file, named after the file, through a temporary file beside the output. Empty on success,
    // else the error text.
    std::string write(const std::u16string& output, const std::vector<std::u16string>& inputs);

    std::u16string path;
    std::uint16_t type = 0;
    std::uint16_t version = model_package_version;
    std::string label;
    std::string source_languages;
    std::string target_languages;
    std::vector<MODEL_PACKAGE_MEMBER> members;

private:
    mutable std::atomic<bool> too_large_{false};
};

// Null when the file begins with a package header of a supported version and engine kind, else
// one of the two model-file messages. Only the first 8 bytes are examined.
std::optional<std::u16string> check_model_file(const std::u16string& path);

// Serves a package's members to the runtime as streams; owns the package.
class CCT2ModelReader final : public seq2seq::ModelReader {
public:
    explicit CCT2ModelReader(std::unique_ptr<CModelPackage> package);

    // The package's path in UTF-8.
    std::string get_model_id() const override;
    // A stream that inflates the member while it is read, so that a model's weights are held
    // once (by the runtime) and not twice; null when the member is missing or not one complete
    // raw deflate stream (the runtime then treats the file as missing).
    std::unique_ptr<std::istream> get_file(const std::string& filename, bool binary) override;

    const CModelPackage& model_package() const { return *package_; }

private:
    std::unique_ptr<CModelPackage> package_;
};

}  // namespace qelt::mt::local
