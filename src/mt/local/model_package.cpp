#include "mt/local/model_package.h"

#include "base/binary_io.h"
#include "base/compression.h"
#include "platform/file_descriptor.h"
#include "platform/mapped_file.h"
#include "textcore/utf8.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>
#include <span>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qelt::mt::local {

namespace {

constexpr char package_magic[4] = {'C', 'T', 'M', 'D'};
constexpr std::size_t header_size = 8;
constexpr std::size_t min_package_size = 10;
constexpr int package_compression_level = 9;

std::filesystem::path file_path(const std::u16string& path) { return std::filesystem::path(wide_to_utf8(path)); }

// A u16 byte count, then the bytes.
bool read_short_string(BINARY_READER& reader, std::string& text) {
    std::uint16_t length = 0;
    std::string_view bytes;
    if (!reader.read_u16(length) || !reader.read_bytes(length, bytes)) return false;
    text = bytes;
    return true;
}

std::uint16_t u16_at(const std::uint8_t* data) { return static_cast<std::uint16_t>(data[0] | data[1] << 8); }

bool has_magic(const platform::CMappedFile& file) {
    return file.size() >= sizeof package_magic && std::memcmp(file.data(), package_magic, sizeof package_magic) == 0;
}

// The length field holds only 16 bits; a longer text keeps that many of its bytes, which the
// size check of the whole image then catches.
void append_short_string(std::string& out, std::string_view text) {
    const auto length = static_cast<std::uint16_t>(text.size());
    append_u16(out, length);
    out.append(text.substr(0, length));
}

// The member name of an input: the text after its last folder separator, either kind.
std::string member_name(const std::u16string& input) {
    const std::size_t separator = input.find_last_of(u"\\/");
    return wide_to_utf8(separator == std::u16string::npos ? std::u16string_view(input)
                                                          : std::u16string_view(input).substr(separator + 1));
}

struct PACKED_INPUT {
    std::string name;
    std::vector<std::uint8_t> bytes;
};

std::string pack_inputs(const std::vector<std::u16string>& inputs, std::vector<PACKED_INPUT>& packed) {
    for (const std::u16string& input : inputs) {
        const platform::CMappedFile file(file_path(input));
        if (!file.is_open()) return "Error open source file.";
        PACKED_INPUT& entry = packed.emplace_back();
        if (!deflate_buffer(entry.bytes, file.data(), file.size(), package_compression_level))
            return "Error compress data.";
        entry.name = member_name(input);
    }
    return {};
}

// Written so that no sum can wrap, whatever a crafted table holds.
bool lies_inside(const MODEL_PACKAGE_MEMBER& member, std::uint64_t file_size) {
    return member.offset < file_size && member.size <= file_size - member.offset;
}

// One member's stored bytes, read from the package file in steps and inflated as they are read.
// The file is read, not mapped: the pages the system caches for it do not count as the
// process's own while the runtime holds the inflated weights. Inflating stops with an error once
// the member's budget is spent, and the package learns that it was too large.
class CMemberInflateBuf final : public std::streambuf {
public:
    CMemberInflateBuf(platform::CFileDescriptor file, const CModelPackage& package, const MODEL_PACKAGE_MEMBER& member)
        : file_(std::move(file)), package_(package), position_(member.offset), remaining_(member.size),
          budget_(member.size, model_member_inflate_limits) {}

    // Reads the rest of the member; true when it ends as one complete raw deflate stream.
    bool read_to_end() {
        while (underflow() != traits_type::eof()) setg(eback(), egptr(), egptr());
        return status_ == inflate_stream_end;
    }

    // The bytes inflated so far.
    std::uint64_t inflated() const { return inflated_; }

protected:
    int_type underflow() override {
        if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
        while (status_ == inflate_ok) {
            if (pending_.empty() && !read_input()) {
                status_ = inflate_data_error;  // the stored bytes end before the stream does
                break;
            }
            const std::size_t before = pending_.size();
            std::span<std::uint8_t> room(output_);
            status_ = inflater_.inflate_some(pending_, room);
            const std::size_t made = output_.size() - room.size();
            if (made > 0 && !budget_.take(made)) {
                package_.note_too_large();
                status_ = inflate_too_long;
                break;
            }
            inflated_ += made;
            if (made > 0) {
                char* begin = reinterpret_cast<char*>(output_.data());
                setg(begin, begin, begin + made);
                return traits_type::to_int_type(*gptr());
            }
            if (status_ == inflate_ok && pending_.size() == before) status_ = inflate_data_error;
        }
        return traits_type::eof();
    }

private:
    static constexpr std::size_t step = 64 * 1024;

    bool read_input() {
        if (remaining_ == 0) return false;
        const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(remaining_, step));
        ssize_t got = 0;
        do {
            got = ::pread(file_.get(), input_.data(), wanted, static_cast<off_t>(position_));
        } while (got < 0 && errno == EINTR);
        if (got <= 0) return false;
        position_ += static_cast<std::uint64_t>(got);
        remaining_ -= static_cast<std::uint64_t>(got);
        pending_ = std::span<const std::uint8_t>(input_.data(), static_cast<std::size_t>(got));
        return true;
    }

    platform::CFileDescriptor file_;
    const CModelPackage& package_;
    std::uint64_t position_;
    std::uint64_t remaining_;
    CInflateBudget budget_;
    std::uint64_t inflated_ = 0;
    std::vector<std::uint8_t> input_ = std::vector<std::uint8_t>(step);
    std::span<const std::uint8_t> pending_;
    std::vector<std::uint8_t> output_ = std::vector<std::uint8_t>(step);
    CRawInflater inflater_;
    int status_ = inflate_ok;
};

// The member's stored bytes ready to be inflated, or null when the file cannot be read or the
// member does not lie inside it.
std::unique_ptr<CMemberInflateBuf> open_member(const CModelPackage& package, const MODEL_PACKAGE_MEMBER& member) {
    platform::CFileDescriptor file(::open(file_path(package.path).c_str(), O_RDONLY | O_CLOEXEC));
    struct stat info {};
    if (!file.is_open() || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) return nullptr;
    if (!lies_inside(member, static_cast<std::uint64_t>(info.st_size))) return nullptr;
    return std::make_unique<CMemberInflateBuf>(std::move(file), package, member);
}

// An input stream that owns the buffer it reads from.
class CMemberStream final : public std::istream {
public:
    explicit CMemberStream(std::unique_ptr<CMemberInflateBuf> buffer) : std::istream(buffer.get()), buffer_(std::move(buffer)) {}

private:
    std::unique_ptr<CMemberInflateBuf> buffer_;
};

}  // namespace

bool CModelPackage::open(const std::u16string& package_path) {
    const platform::CMappedFile file(file_path(package_path));
    if (!file.is_open() || file.size() < min_package_size || !has_magic(file)) return false;
    type = u16_at(file.data() + 4);
    version = u16_at(file.data() + 6);
    BINARY_READER reader(file.text().substr(header_size));
    std::uint16_t count = 0;
    if (!read_short_string(reader, label) || !read_short_string(reader, source_languages) ||
        !read_short_string(reader, target_languages) || !reader.read_u16(count))
        return false;
    members.clear();
    members.reserve(count);
    for (std::uint16_t i = 0; i < count; ++i) {
        MODEL_PACKAGE_MEMBER& member = members.emplace_back();
        if (!read_short_string(reader, member.name) || !reader.read_u64(member.offset) || !reader.read_u64(member.size))
            return false;
    }
    // Offsets count from the data area; one that cannot be made absolute lies past any file.
    const std::uint64_t data_start = file.size() - reader.remaining();
    for (MODEL_PACKAGE_MEMBER& member : members) {
        if (member.offset > std::numeric_limits<std::uint64_t>::max() - data_start) return false;
        member.offset += data_start;
    }
    path = package_path;
    return true;
}

const MODEL_PACKAGE_MEMBER* CModelPackage::find_member(std::string_view name) const {
    const auto found =
        std::find_if(members.begin(), members.end(), [&](const MODEL_PACKAGE_MEMBER& member) { return member.name == name; });
    return found == members.end() ? nullptr : &*found;
}

bool CModelPackage::read_member(std::string_view name, std::vector<std::uint8_t>& bytes) const {
    const MODEL_PACKAGE_MEMBER* member = find_member(name);
    if (!member) return false;
    // Inflated once without keeping the bytes first, so that a member past its budget is refused
    // before it costs the memory, and a sound one gets room for all of it at once.
    const std::unique_ptr<CMemberInflateBuf> check = open_member(*this, *member);
    if (!check || !check->read_to_end()) return false;
    const platform::CMappedFile file(file_path(path));
    if (!file.is_open() || !lies_inside(*member, file.size())) return false;
    const auto size = static_cast<std::size_t>(check->inflated());
    return inflate_raw(bytes, file.data() + member->offset, static_cast<std::size_t>(member->size), size, size) ==
           inflate_ok;
}

std::string CModelPackage::write(const std::u16string& output, const std::vector<std::u16string>& inputs) {
    std::vector<PACKED_INPUT> packed;
    if (std::string error = pack_inputs(inputs, packed); !error.empty()) return error;
    members.clear();
    std::uint64_t offset = 0;
    for (const PACKED_INPUT& entry : packed) {
        members.push_back({entry.name, offset, entry.bytes.size()});
        offset += entry.bytes.size();
    }

    std::string image(package_magic, sizeof package_magic);
    append_u16(image, type);
    append_u16(image, version);
    std::size_t expected_size = 16 + label.size() + source_languages.size() + target_languages.size();
    for (const std::string* text : {&label, &source_languages, &target_languages}) append_short_string(image, *text);
    append_u16(image, static_cast<std::uint16_t>(members.size()));
    for (const MODEL_PACKAGE_MEMBER& member : members) {
        append_short_string(image, member.name);
        append_u64(image, member.offset);
        append_u64(image, member.size);
        expected_size += 18 + member.name.size() + member.size;
    }
    for (PACKED_INPUT& entry : packed) {
        image.append(reinterpret_cast<const char*>(entry.bytes.data()), entry.bytes.size());
        std::vector<std::uint8_t>().swap(entry.bytes);
    }
    // Also a member count above 65535 shows here: its table entries would not be found.
    if (image.size() != expected_size || members.size() > std::numeric_limits<std::uint16_t>::max())
        return "Incorrect file size.";

    // Nothing is written in place: a failure leaves an existing package as it was.
    bool created = false;
    if (platform::write_file_atomically(file_path(output), image, 0666, &created).empty()) return {};
    return created ? "Error save file." : "Error create file.";
}

std::optional<std::u16string> check_model_file(const std::u16string& path) {
    const platform::CMappedFile file(file_path(path));
    if (!file.is_open() || file.size() < header_size || !has_magic(file)) return utf8_view_to_wide(not_model_file_text);
    const std::uint16_t type = u16_at(file.data() + 4);
    if (u16_at(file.data() + 6) != model_package_version || type < 1 || type > 6)
        return utf8_view_to_wide(unsupported_model_file_text);
    return std::nullopt;
}

CCT2ModelReader::CCT2ModelReader(std::unique_ptr<CModelPackage> package) : package_(std::move(package)) {}

std::string CCT2ModelReader::get_model_id() const { return wide_to_utf8(package_->path); }

std::unique_ptr<std::istream> CCT2ModelReader::get_file(const std::string& filename, bool) {
    const MODEL_PACKAGE_MEMBER* member = package_->find_member(filename);
    if (!member) return nullptr;
    // A damaged member must look missing before the runtime reads any of it, so it is inflated
    // through once first; the bytes are thrown away as they come.
    const std::unique_ptr<CMemberInflateBuf> check = open_member(*package_, *member);
    if (!check || !check->read_to_end()) return nullptr;
    std::unique_ptr<CMemberInflateBuf> buffer = open_member(*package_, *member);
    if (!buffer) return nullptr;
    return std::make_unique<CMemberStream>(std::move(buffer));
}

}  // namespace qelt::mt::local
