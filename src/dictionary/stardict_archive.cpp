/*
 * Reads a StarDict dictionary packed as a bzip2-compressed tar archive and finds words in it. The
 * archive is decompressed into memory and split into tar members, from which the .ifo, .idx,
 * .dict.dz and optional .syn files of one dictionary are picked; these give the description, the
 * index, the text and the synonyms. One budget runs through all the unpacking and stops an archive
 * that grows too large. lookup searches sorted tables that loading does not build, so
 * sort_for_lookup must run between the two. For a mere listing, make_stardict_dictionary_info goes
 * no further than the .ifo text.
 */
#include "dictionary/stardict_archive.h"

#include "base/compression.h"
#include "base/stardict_tables.h"
#include "dictionary/reference_dictionary.h"
#include "textcore/utf8.h"

#include <bzlib.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include <sys/stat.h>

namespace qelt {

namespace {

constexpr std::size_t tar_block = 512;
constexpr std::size_t tar_checksum_at = 148;
constexpr std::size_t tar_size_at = 124;
constexpr std::size_t tar_type_at = 156;
constexpr std::size_t tar_magic_at = 257;
constexpr std::size_t tar_name_length = 100;
constexpr std::size_t max_headword_length = 255;
constexpr std::size_t idx_record_tail = 8;  // offset and size after the headword's NUL
constexpr std::size_t syn_record_tail = 4;  // the entry index after the synonym's NUL
constexpr std::size_t bzip2_block = 64 * 1024;

std::uint32_t read_big_endian_u32(const std::uint8_t* at) {
    // Each byte is widened before its shift, since a byte of 128 or more shifted by 24 would not
    // fit an int. The bytes 0, 0, 1, 2 give 258.
    return std::uint32_t{at[0]} << 24 | std::uint32_t{at[1]} << 16 | std::uint32_t{at[2]} << 8 | at[3];
}

std::string_view bytes_as_text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// The first group of the pattern's first match, if any.
std::optional<std::string_view> find_ifo_value(std::string_view text, const boost::regex& pattern) {
    boost::match_results<std::string_view::const_iterator> match;
    try {
        if (!boost::regex_search(text.begin(), text.end(), match, pattern)) return std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;  // the engine gave up on an absurd file
    }
    // The result points into the text, so the text must outlive it.
    return std::string_view(match[1].first, match[1].second);
}

// White space and a sign, then decimal digits up to the first other character, as the C
// library reads an unsigned number; a minus wraps as it does there.
std::optional<std::uint32_t> parse_ifo_count(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size() && std::string_view(" \t\n\v\f\r").find(text[at]) != std::string_view::npos) ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    std::uint64_t value = 0;
    const std::size_t first_digit = at;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        value = value * 10 + static_cast<std::uint64_t>(text[at] - '0');
        // Checked at every digit, so the 64-bit value stays far from overflow however long the
        // digits run.
        if (value > UINT32_MAX) return std::nullopt;
    }
    if (at == first_digit) return std::nullopt;
    const auto count = static_cast<std::uint32_t>(value);
    return negative ? static_cast<std::uint32_t>(0U - count) : count;
}

// The sum GNU tar stores: every header byte, with the checksum field counted as eight spaces.
bool has_valid_checksum(const std::uint8_t* header) {
    // 256 is eight spaces of 32 each; the second loop takes the field's own bytes out of the sum
    // again.
    long sum = 256;
    for (std::size_t at = 0; at < tar_block; ++at) sum += header[at];
    for (std::size_t at = tar_checksum_at; at < tar_checksum_at + 8; ++at) sum -= static_cast<signed char>(header[at]);
    char expected[24];
    // Six octal digits and the string's NUL, which ends the comparison before the field's eighth
    // byte: a sum of 5000 must be stored as 011610 and a NUL.
    std::snprintf(expected, sizeof expected, "%06lo", sum);
    return std::strncmp(reinterpret_cast<const char*>(header + tar_checksum_at), expected, 8) == 0;
}

std::uint64_t read_tar_size(const std::uint8_t* header) {
    std::uint64_t size = 0;
    // The digits are octal and end at the first other byte: 00000001750 is 1000.
    for (std::size_t at = tar_size_at; at < tar_size_at + 12 && header[at] >= '0' && header[at] <= '9'; ++at)
        size = size * 8 + (header[at] - '0');
    return size;
}

bool is_zero_block(const std::uint8_t* header) {
    return std::all_of(header, header + tar_block, [](std::uint8_t byte) { return byte == 0; });
}

// GNU tar's long names come as an 'L' member carrying the name of the member after it.
void assign_tar_names(std::vector<TAR_ENTRY>& entries) {
    for (std::size_t at = 0; at < entries.size(); ++at) {
        TAR_ENTRY& entry = entries[at];
        // The long name is stored with a NUL at its end, which size - 1 leaves out; the test for 0
        // keeps that subtraction from wrapping.
        if (entry.header[tar_type_at] == 'L' && at + 1 < entries.size() && entry.size != 0) {
            entries[at + 1].name = bytes_as_text(entry.data, entry.size - 1);
            // The member just named is passed over, or its shortened header name would replace the
            // long one.
            ++at;
            continue;
        }
        const auto* name = reinterpret_cast<const char*>(entry.header);
        // A name that fills all 100 bytes has no NUL, so the length is bounded.
        entry.name = {name, strnlen(name, tar_name_length)};
    }
}

// The end of the NUL-terminated field starting at `at`, or none when the data ends first.
std::optional<std::size_t> skip_terminated(std::span<const std::uint8_t> data, std::size_t at) {
    if (at > data.size()) return std::nullopt;
    const auto nul = std::find(data.begin() + static_cast<std::ptrdiff_t>(at), data.end(), 0);
    if (nul == data.end()) return std::nullopt;
    return static_cast<std::size_t>(nul - data.begin()) + 1;
}

// Where the deflate data of a gzip member starts; every field the flags announce is checked
// against the bytes there are.
std::optional<std::size_t> gzip_data_start(std::span<const std::uint8_t> member) {
    constexpr std::uint8_t fhcrc = 2, fextra = 4, fname = 8, fcomment = 16;
    // The fixed part of the header is ten bytes: two magic bytes, the method, which is 8 for
    // deflate, the flags, and six bytes not needed here.
    if (member.size() < 10 || member[0] != 31 || member[1] != 139 || member[2] != 8) return std::nullopt;
    const std::uint8_t flags = member[3];
    std::size_t at = 10;
    if (flags & fextra) {
        if (member.size() - at < 2) return std::nullopt;
        // The length is little-endian and does not count its own two bytes: 4, 0 moves the
        // position from 10 to 16.
        at += 2 + (member[at] | std::size_t{member[at + 1]} << 8);
        if (at > member.size()) return std::nullopt;
    }
    for (const std::uint8_t field : {fname, fcomment}) {
        if (!(flags & field)) continue;
        const auto end = skip_terminated(member, at);
        if (!end) return std::nullopt;
        at = *end;
    }
    if (flags & fhcrc) {
        if (member.size() - at < 2) return std::nullopt;
        at += 2;
    }
    return at;
}

// The size a single-member gzip file names in its trailer, which leaves room for the text at
// once instead of growing it; 0 when the member is too short to have one.
std::size_t gzip_trailer_size(std::span<const std::uint8_t> member) {
    // Ten bytes of header and eight of trailer are the least a member has; the last four hold the
    // size, low byte first.
    if (member.size() < 18) return 0;
    const std::uint8_t* size = member.data() + member.size() - 4;
    return size[0] | std::size_t{size[1]} << 8 | std::size_t{size[2]} << 16 | std::size_t{size[3]} << 24;
}

struct FILE_CLOSER {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FILE_HANDLE = std::unique_ptr<std::FILE, FILE_CLOSER>;

// Decompresses the archive file; its size sets the budget of all it unpacks to.
bool read_bzip2_path(const std::filesystem::path& file, std::vector<std::uint8_t>& out, CInflateBudget& budget,
                     const READ_STEP& step = {}) {
    const FILE_HANDLE handle(std::fopen(file.c_str(), "rb"));
    if (!handle) return false;
    struct stat info {};
    const bool sized = ::fstat(fileno(handle.get()), &info) == 0;
    const std::uint64_t size = sized ? static_cast<std::uint64_t>(info.st_size) : 0;
    // Set here because the size is known only once the file is open. The caller keeps the budget
    // and can ask it afterwards whether it was overrun.
    budget.reset(size, stardict_inflate_limits);
    return read_bzip2_file(handle.get(), out, budget, step, size);
}

// Tells the step how far into the file the decompression got; false once it asks to stop.
bool bzip2_reading_goes_on(std::FILE* file, const READ_STEP& step, std::uint64_t size) {
    if (!step) return true;
    const long read = std::ftell(file);
    return step(read > 0 ? std::min(static_cast<std::uint64_t>(read), size) : 0, size);
}

}  // namespace

// The book name and the word count are required. Without a synonym count or a type sequence the
// description is still accepted, with 0 and an empty sequence.
bool CStarDict::parse_ifo(std::string_view text) {
    const STARDICT_IFO_PATTERNS& patterns = stardict_ifo_patterns();
    const auto book_name = find_ifo_value(text, patterns.bookname);
    if (!book_name) return false;
    book_name_ = *book_name;
    const auto word_count = find_ifo_value(text, patterns.wordcount);
    const auto count = word_count ? parse_ifo_count(*word_count) : std::nullopt;
    if (!count) return false;
    word_count_ = *count;
    const auto synonym_count = find_ifo_value(text, patterns.synwordcount);
    synonym_word_count_ = synonym_count ? parse_ifo_count(*synonym_count).value_or(0) : 0;
    type_sequence_ = find_ifo_value(text, patterns.sametypesequence).value_or("");
    return true;
}

// Each record is a headword, its NUL, then offset and size of four bytes each: cat takes 4 + 8 =
// 12 bytes, so the next record starts at 12. The headwords are views into the bytes, which must
// outlive the index. Eight or fewer bytes left at the end are ignored.
bool CStarDict::parse_idx(std::span<const std::uint8_t> bytes) {
    index_.clear();
    sorted_index_.clear();
    // The file's own count is only a hint: no more records fit than the bytes can hold.
    index_.reserve(std::min<std::size_t>(word_count_, bytes.size() / (1 + idx_record_tail)));
    if (bytes.size() <= idx_record_tail) return true;
    std::size_t at = 0;
    while (bytes.size() - at > idx_record_tail) {
        const auto end = skip_terminated(bytes, at);
        if (!end || *end - 1 - at > max_headword_length || bytes.size() - *end < idx_record_tail) return false;
        index_.push_back({bytes_as_text(bytes.data() + at, *end - 1 - at), read_big_endian_u32(bytes.data() + *end),
                          read_big_endian_u32(bytes.data() + *end + 4)});
        at = *end + idx_record_tail;
    }
    return true;
}

// parse_idx must have run first: each synonym carries a position in index_, and one beyond its end
// fails the whole file.
bool CStarDict::parse_syn(std::span<const std::uint8_t> bytes) {
    synonyms_.clear();
    synonyms_.reserve(std::min<std::size_t>(synonym_word_count_, bytes.size() / (1 + syn_record_tail)));
    if (bytes.size() <= syn_record_tail) return true;
    std::size_t at = 0;
    while (bytes.size() - at > syn_record_tail) {
        const auto end = skip_terminated(bytes, at);
        if (!end || *end - 1 - at > max_headword_length || bytes.size() - *end < syn_record_tail) return false;
        const std::uint32_t entry = read_big_endian_u32(bytes.data() + *end);
        if (entry >= index_.size()) return false;
        synonyms_.push_back({bytes_as_text(bytes.data() + at, *end - 1 - at), entry});
        at = *end + syn_record_tail;
    }
    return true;
}

// index_ itself keeps the file's order, because synonyms name entries by their position in it;
// only pointers to its entries are sorted. They stay valid until index_ changes, so this runs
// again after each parse. Both sorts are stable, so equal headwords keep their order in the file
// and a lookup finds the first of them.
void CStarDict::sort_for_lookup() {
    sorted_index_.clear();
    sorted_index_.reserve(index_.size());
    for (const STARDICT_ENTRY& entry : index_) sorted_index_.push_back(&entry);
    // string_view compares bytes as unsigned values, the shorter first on a common prefix.
    std::stable_sort(sorted_index_.begin(), sorted_index_.end(),
                     [](const STARDICT_ENTRY* a, const STARDICT_ENTRY* b) { return a->headword < b->headword; });
    std::stable_sort(synonyms_.begin(), synonyms_.end(),
                     [](const STARDICT_SYNONYM& a, const STARDICT_SYNONYM& b) { return a.synonym < b.synonym; });
}

// Binary search for the exact bytes, so upper and lower case differ. Headwords win over synonyms;
// the result points into index_ and is null when neither table has the word.
const STARDICT_ENTRY* CStarDict::lookup(std::string_view word) const {
    const auto entry = std::lower_bound(sorted_index_.begin(), sorted_index_.end(), word,
                                        [](const STARDICT_ENTRY* e, std::string_view w) { return e->headword < w; });
    if (entry != sorted_index_.end() && (*entry)->headword == word) return *entry;
    const auto synonym = std::lower_bound(synonyms_.begin(), synonyms_.end(), word,
                                          [](const STARDICT_SYNONYM& s, std::string_view w) { return s.synonym < w; });
    if (synonym == synonyms_.end() || synonym->synonym != word || synonym->index >= index_.size()) return nullptr;
    return &index_[synonym->index];
}

bool CStarDict_TarFormat::read_tar_entries(std::vector<TAR_ENTRY>& entries, const std::uint8_t* bytes,
                                           std::size_t size) {
    entries.clear();
    const std::size_t end = size / tar_block * tar_block;
    std::size_t at = 0;
    while (at < end) {
        const std::uint8_t* header = bytes + at;
        if (is_zero_block(header)) break;
        // The space after ustar is the GNU form; the POSIX form, with a NUL there, is refused.
        if (!has_valid_checksum(header) || std::memcmp(header + tar_magic_at, "ustar ", 6) != 0) return false;
        const std::uint64_t member_size = read_tar_size(header);
        // Both at and end are multiples of 512 and at is below end, so the subtraction cannot
        // wrap. The bound also has to come before the rounding below, which it keeps inside the
        // data.
        if (member_size > end - at - tar_block) return false;
        entries.push_back({header, header + tar_block, static_cast<std::size_t>(member_size), {}});
        // Data is padded to whole blocks: 700 bytes take 1024, so with its header the member moves
        // the position by 1536.
        at += tar_block + (member_size + tar_block - 1) / tar_block * tar_block;
    }
    assign_tar_names(entries);
    return true;
}

// The first .ifo member decides which dictionary is read, and only members that share its stem
// belong to it: a/b.ifo gives the stem a/b. with its dot. The results point into entries, which
// must not change while they are used. Of the four files only the synonyms may be missing.
bool find_stardict_files(STARDICT_FILES& files, const std::vector<TAR_ENTRY>& entries) {
    files = {};
    const auto ifo = std::find_if(entries.begin(), entries.end(),
                                  [](const TAR_ENTRY& e) { return e.name.size() >= 4 && e.name.ends_with(".ifo"); });
    if (ifo == entries.end()) return false;
    const std::string_view stem = ifo->name.substr(0, ifo->name.size() - 3);
    for (const TAR_ENTRY& entry : entries) {
        if (!entry.name.starts_with(stem)) continue;
        const std::string_view rest = entry.name.substr(stem.size());
        if (rest == "ifo") files.ifo = &entry;
        else if (rest == "idx") files.idx = &entry;
        else if (rest == "syn") files.syn = &entry;
        else if (rest == "dict.dz") files.dict = &entry;
    }
    return files.ifo != nullptr && files.idx != nullptr && files.dict != nullptr;
}

bool CStarDict_TarFormat::load(const std::uint8_t* bytes, std::size_t size) {
    CInflateBudget budget(size, stardict_inflate_limits);
    return load(bytes, size, budget);
}

bool CStarDict_TarFormat::load(const std::uint8_t* bytes, std::size_t size, CInflateBudget& budget) {
    std::vector<TAR_ENTRY> entries;
    STARDICT_FILES files;
    const bool loaded =
        read_tar_entries(entries, bytes, size) && find_stardict_files(files, entries) && load_files(files, budget);
    // Set on success and failure alike, so a caller can tell an overrun from a damaged file.
    too_large_ = budget.overrun();
    return loaded;
}

// Stops after the .ifo text: the index is not built and the dictionary not inflated, so this does
// not prepare a lookup.
bool CStarDict_TarFormat::read_info(const std::uint8_t* bytes, std::size_t size) {
    std::vector<TAR_ENTRY> entries;
    STARDICT_FILES files;
    return read_tar_entries(entries, bytes, size) && find_stardict_files(files, entries) &&
           parse_ifo(bytes_as_text(files.ifo->data, files.ifo->size));
}

// The order matters: the counts from the .ifo size the tables, and the synonyms are checked
// against the finished index.
bool CStarDict_TarFormat::load_files(const STARDICT_FILES& files, CInflateBudget& budget) {
    if (!parse_ifo(bytes_as_text(files.ifo->data, files.ifo->size))) return false;
    // Taken before the copy, so an index beyond the budget is refused before memory is spent on
    // it. The copy is needed because the headwords point into it, while the archive bytes may be
    // gone after load, as they are in load_archive.
    if (!budget.take(files.idx->size)) return false;
    idx_copy_.assign(files.idx->data, files.idx->data + files.idx->size);
    if (!parse_idx(idx_copy_)) return false;
    if (files.syn != nullptr) {
        if (!budget.take(files.syn->size)) return false;
        syn_copy_.assign(files.syn->data, files.syn->data + files.syn->size);
        if (!parse_syn(syn_copy_)) return false;
    }
    if (!inflate_dictionary(*files.dict, budget)) return false;
    data_ = text_;
    return true;
}

bool CStarDict_TarFormat::inflate_dictionary(const TAR_ENTRY& member, CInflateBudget& budget) {
    const std::span<const std::uint8_t> bytes(member.data, member.size);
    const auto start = gzip_data_start(bytes);
    if (!start) return false;
    const std::uint64_t room = std::min(budget.left(), stardict_max_decompressed);
    const int status = inflate_raw(text_, bytes.data() + *start, bytes.size() - *start, room, gzip_trailer_size(bytes));
    // A text too long for the budget stops one byte past the room, so taking it marks the overrun.
    const bool taken = budget.take(text_.size());
    if (status == inflate_ok && taken) return true;
    // The swap gives the memory back, which clear would not do.
    std::vector<std::uint8_t>().swap(text_);
    return false;
}

bool CStarDict_Bz2Format::load_archive(const std::filesystem::path& file) {
    std::vector<std::uint8_t> archive;
    CInflateBudget budget;
    // The same budget goes on into load, so the archive and what its members unpack to are counted
    // together.
    if (read_bzip2_path(file, archive, budget)) return load(archive.data(), archive.size(), budget);
    too_large_ = budget.overrun();
    return false;
}

bool read_bzip2_file(std::FILE* file, std::vector<std::uint8_t>& out, CInflateBudget& budget, const READ_STEP& step,
                     std::uint64_t size) {
    out.clear();
    int error = BZ_OK;
    BZFILE* stream = BZ2_bzReadOpen(&error, file, 0, 0, nullptr, 0);
    if (error != BZ_OK) {
        BZ2_bzReadClose(&error, stream);
        return false;
    }
    try {
        // Blocks are appended as they come rather than read into zero-filled room at the end.
        std::vector<std::uint8_t> block(bzip2_block);
        // A stop leaves the stream unfinished, which fails the read.
        while (error == BZ_OK) {
            const int got = BZ2_bzRead(&error, stream, block.data(), static_cast<int>(block.size()));
            if (got > 0 && !budget.take(static_cast<std::uint64_t>(got))) break;
            out.insert(out.end(), block.begin(), block.begin() + std::max(got, 0));
            if (!bzip2_reading_goes_on(file, step, size)) break;
        }
    } catch (const std::bad_alloc&) {
        // Turned into an error code, so the stream is still closed below and the read fails.
        error = BZ_MEM_ERROR;
    }
    // The last block can end the stream and still exceed the budget, so the end alone does not
    // prove a complete read.
    const bool complete = error == BZ_STREAM_END && !budget.overrun();
    int close_error = BZ_OK;
    BZ2_bzReadClose(&close_error, stream);
    if (!complete) out.clear();
    return complete;
}

bool make_stardict_dictionary_info(REFERENCE_DICTIONARY_INFO& info, const std::filesystem::path& file,
                                   std::string* reason, const READ_STEP& step) {
    std::vector<std::uint8_t> archive;
    CInflateBudget budget;
    CStarDict_TarFormat dictionary;
    if (!read_bzip2_path(file, archive, budget, step) || !dictionary.read_info(archive.data(), archive.size()) ||
        !stardict_text_types().contains(dictionary.type_sequence())) {
        if (reason) *reason = budget.overrun() ? stardict_too_large_text : stardict_bad_file_text;
        // Nothing has been written to info yet, so a refused file leaves it as it was.
        return false;
    }
    // Only the kind bits are replaced; the other flags the caller set stay.
    info.flags = static_cast<std::uint16_t>((info.flags & ~REFERENCE_DICTIONARY_KIND_MASK) | REFERENCE_DICTIONARY_STARDICT);
    info.location = file.string();
    utf8_to_wide(info.name, dictionary.book_name().data(), dictionary.book_name().size());
    return true;
}

}  // namespace qelt
