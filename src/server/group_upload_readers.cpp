/*
 * Reads a user's dictionary, memory or CSV file into the records of a group upload, dropping
 * entries that are over the byte limits. read_upload_file picks the reader by extension through
 * read_file_of_kind, which opens the file and hands its bytes on. Dictionaries and CSV files are
 * copied into a vector at once. A memory image instead stays in memory behind a
 * CMemoryImageRecords, which counts its usable records first and builds them chunk by chunk during
 * the upload. A refusal comes back as text; single unusable entries are skipped without a word.
 */
#include "server/group_upload_readers.h"

#include "office/csv.h"
#include "platform/mapped_file.h"
#include "project/dictionary_database.h"
#include "project/tm_database.h"
#include "project/word_codes.h"
#include "textcore/spacing.h"

#include <algorithm>
#include <map>
#include <memory>
#include <system_error>

namespace qelt::server {

namespace {


constexpr UPLOAD_TEXTS term_texts{"上传术语", "打开词典文件出错。", "不正确的词典文件。", "词典的语言方向不匹配。",
                                  "词典中没有可以上传的术语。"};
constexpr UPLOAD_TEXTS memory_texts{"上传记忆库", "打开记忆库文件出错。", "不正确的记忆库文件。",
                                    "记忆库的语言方向不匹配。", "词典中没有可以上传的记忆库。"};

struct TEXT_LIMITS {
    std::size_t source;
    std::size_t target;
    std::size_t note;

    // Sizes are in bytes, and a text exactly at its limit passes.
    bool allow(std::string_view source_text, std::string_view target_text, std::string_view note_text) const {
        return source_text.size() <= source && target_text.size() <= target && note_text.size() <= note;
    }
};
constexpr TEXT_LIMITS term_limits{max_upload_term_text, max_upload_term_text, max_upload_term_text};
constexpr TEXT_LIMITS memory_limits{max_upload_memory_text, max_upload_memory_text, max_upload_memory_note};

// One CSV record after the checks every kind shares; the member is 0 when the record names none
// the client knows (or the uploader may not credit others).
struct CSV_UPLOAD_LINE {
    std::string source;
    std::string target;
    std::string note;
    bool confirmed = false;
    std::uint32_t member = 0;
};

// Keeps a reference to the context, so it must not outlive it. The names looked up are remembered
// for the life of the reader, which is one file.
class CCsvUploadReader {
public:
    explicit CCsvUploadReader(const UPLOAD_CONTEXT& context) : context_(context) {}

    // Each usable record of the text, in order.
    template <typename Take>
    void read(std::string_view text, const TEXT_LIMITS& limits, const Take& take) {
        // Left in place, the byte order mark that a download writes would become part of the first
        // source text.
        if (text.size() > 2 && text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
        std::vector<std::string_view> lines;
        split_csv_lines(lines, text, true);
        std::vector<std::string> fields;
        for (const std::string_view line : lines) {
            CSV_UPLOAD_LINE record;
            if (read_line(line, fields, record) && limits.allow(record.source, record.target, record.note))
                take(std::move(record));
        }
    }

private:
    // The columns are those of a download: source, target, note, kind, confirmed, member. Only the
    // first two are required, and the kind is not read. Confirmed and member count only for an
    // uploader who can confirm; from anyone else "cat,猫,,0,1,li" becomes an unconfirmed record
    // with member 0.
    bool read_line(std::string_view line, std::vector<std::string>& fields, CSV_UPLOAD_LINE& record) {
        const std::size_t count = split_csv_record(fields, line);
        if (count < 2) return false;
        record.source = trim_spaces(fields[0]);
        record.target = trim_spaces(fields[1]);
        if (record.source.empty() || record.target.empty()) return false;
        if (count >= 3) record.note = trim_spaces(fields[2]);
        record.confirmed = context_.can_confirm && count >= 5 && trim_spaces(fields[4]) == "1";
        if (context_.can_confirm && count >= 6) record.member = member_id(trim_spaces(fields[5]));
        return true;
    }

    std::uint32_t member_id(std::string_view name) {
        if (name.empty()) return 0;
        const auto known = members_.find(name);
        if (known != members_.end()) return known->second;
        // An unknown name is remembered too, as 0, so a name repeated on a thousand lines is
        // looked up once.
        const std::uint32_t id = context_.find_user_id ? context_.find_user_id(name) : 0;
        members_.emplace(std::string(name), id);
        return id;
    }

    const UPLOAD_CONTEXT& context_;
    std::map<std::string, std::uint32_t, std::less<>> members_;
};

// Folds ASCII letters only, so "A.QPD" gives "qpd" whatever the locale.
std::string lower_extension(const std::filesystem::path& file) {
    const std::string path = file.string();
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos) return {};
    std::string extension = path.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return extension;
}

template <typename ReadImage, typename ReadCsv>
UPLOAD_FILE read_file_of_kind(const std::filesystem::path& file, std::string_view own_extension,
                              const UPLOAD_TEXTS& texts, const ReadImage& read_image, const ReadCsv& read_csv) {
    const std::string extension = lower_extension(file);
    // A file of any other extension is passed over without an error text.
    if (extension != own_extension && extension != "csv") return {};
    std::error_code error;
    // An empty file counts as one without records, not as a wrong file. If its size cannot be
    // read, the code goes on to the open, which can then report the failure.
    if (std::filesystem::is_regular_file(file, error) && std::filesystem::file_size(file, error) == 0 && !error)
        return {};
    // A copy, not a mapping: another program cutting the file short cannot bring the program down.
    auto mapped = std::make_shared<const platform::CMappedFile>(file, platform::FILE_HOLD::copied);
    if (!mapped->is_open()) return {std::string(texts.open_failed), false};
    const std::string_view text = mapped->text();
    if (extension == "csv") {
        read_csv(text);
        return {};
    }
    // The view points into the bytes that `mapped` owns. Moving the pointer does not move those
    // bytes, so a reader that keeps the owner can go on using the view after this function
    // returns.
    std::string refusal = read_image(text, std::move(mapped));
    return {std::move(refusal), true};
}

// The usable records of a memory image, built as they are taken. Each is built twice, once to be
// counted when the image is read and once to be sent, and is never held longer than its chunk.
class CMemoryImageRecords {
public:
    // The owner is held beside the loaded memory, so the image bytes last as long as records are
    // still to be built from them.
    explicit CMemoryImageRecords(std::shared_ptr<const void> image_owner) : image_owner_(std::move(image_owner)) {}

    // Empty, or why the image is refused.
    std::string load(std::string_view image, const UPLOAD_CONTEXT& context) {
        std::size_t position = 0;
        if (!memory_.load_image(image.data(), image.size(), position)) return std::string(memory_texts.wrong_file);
        // A memory serves both directions: a Chinese to English file fits an English to Chinese
        // group, and its texts are swapped as each record is built. When both languages are the
        // same, the plain order wins and nothing is swapped.
        const bool in_order =
            memory_.source_language == context.source_language && memory_.target_language == context.target_language;
        const bool reversed =
            memory_.source_language == context.target_language && memory_.target_language == context.source_language;
        if (!in_order && !reversed) return std::string(memory_texts.wrong_languages);
        reversed_ = !in_order;
        current_user_ = context.current_user;
        // The longest word of each table gives an upper bound for joined texts, which lets most
        // counting do without joining. It is found once, before count_usable needs it.
        longest_source_word_ = longest_word(memory_.source_words);
        longest_target_word_ = longest_word(memory_.target_words);
        return {};
    }

    // Only a record that might be over a limit has its texts joined to be counted.
    std::size_t count_usable() const {
        // The count must agree with what take later delivers, as it is fixed before the upload
        // starts. That holds because the quick test passes only records that build would accept,
        // and build decides all the others.
        std::size_t count = 0;
        TM_TRANSFER_RECORD record;
        for (const MAPPED_TM_RECORD& stored : memory_.records)
            if (surely_within_limits(stored) || build(stored, record)) ++count;
        return count;
    }

    // The records are built over those of the last chunk, whose texts already have the room.
    void take(std::vector<TM_TRANSFER_RECORD>& chunk, std::size_t most) {
        // `next_` carries on from the last call and never goes back, so the records can be taken
        // only once. A refused record leaves its slot to the following one: if one of the first 21
        // is over a limit, a chunk of 20 is full with `next_` at 21.
        std::size_t taken = 0;
        for (; taken < most && next_ < memory_.records.size(); ++next_) {
            if (taken == chunk.size()) chunk.emplace_back();
            if (build(memory_.records[next_], chunk[taken])) ++taken;
        }
        // Cuts off records left from a longer earlier chunk; a result of 0 tells the upload that
        // nothing is left.
        chunk.resize(taken);
    }

private:
    static std::uint64_t longest_word(const CStaticVocabulyTable& words) {
        std::uint64_t longest = 0;
        for (std::uint32_t id = 1; id < words.size(); ++id)
            longest = std::max<std::uint64_t>(longest, words.get_word(id).size());
        return longest;
    }

    // Every word the longest, each with its space, and still within the limits.
    bool surely_within_limits(const MAPPED_TM_RECORD& stored) const {
        // With a longest word of 9 bytes, 300 words need at most 300 * 10 = 3000 bytes. The word
        // lengths are 64-bit, so the products are worked out in 64 bits as well. A record failing
        // here may still fit once joined.
        return stored.source_count * (longest_source_word_ + 1) <= max_upload_memory_text &&
               stored.target_count * (longest_target_word_ + 1) <= max_upload_memory_text &&
               stored.note_length <= max_upload_memory_note;
    }

    // False for a record over a limit.
    bool build(const MAPPED_TM_RECORD& stored, TM_TRANSFER_RECORD& record) const {
        // The record may be a used one from the last chunk, so every field has to be set again
        // here, including those that are simply 0.
        join_word_tokens(memory_.source_words, record.source, stored.source());
        join_word_tokens(memory_.target_words, record.target, stored.target());
        record.note = trim_spaces(stored.note_text());
        // Checked before the swap, which is fine because source and target have the same limit.
        if (!memory_limits.allow(record.source, record.target, record.note)) return false;
        // Only the uploader's number goes in and no confirmed mark is added, so nothing from a
        // memory image claims to be confirmed by its own file.
        record.flags = current_user_;
        record.id = 0;
        record.version = 0;
        if (reversed_) std::swap(record.source, record.target);
        return true;
    }

    std::shared_ptr<const void> image_owner_;
    CStaticTMDatabase memory_;
    std::uint32_t current_user_ = 0;
    bool reversed_ = false;
    std::uint64_t longest_source_word_ = 0;
    std::uint64_t longest_target_word_ = 0;
    std::size_t next_ = 0;
};

}  // namespace

const UPLOAD_TEXTS& upload_texts(UPLOAD_KIND kind) { return kind == UPLOAD_KIND::terms ? term_texts : memory_texts; }

// Unlike a memory, a dictionary must match the group's direction exactly; the reversed pair is
// refused. The texts are copied into the records, so the image may go once this returns.
std::string read_dictionary_upload(std::string_view image, const UPLOAD_CONTEXT& context,
                                   std::vector<TERM_TRANSFER_RECORD>& records) {
    CStaticDictionaryDatabase dictionary;
    std::size_t position = 0;
    if (!dictionary.load_image(image.data(), image.size(), position)) return std::string(term_texts.wrong_file);
    if (dictionary.source_language != context.source_language || dictionary.target_language != context.target_language)
        return std::string(term_texts.wrong_languages);
    std::string source;
    for (const DICTIONARY_ENTRY& entry : dictionary.entries) {
        // Entries without the term flag are not terms and stay out of the upload.
        if ((entry.flags & DICTIONARY_TERM_FLAG) == 0) continue;
        dictionary.source_text(source, entry);
        const std::string_view target = trim_spaces(entry.translation_text());
        const std::string_view note = trim_spaces(entry.note_text());
        if (!term_limits.allow(source, target, note)) continue;
        // The flags are 0, so each term goes up unconfirmed and credited to the uploader.
        records.push_back({0, context.current_user, source, std::string(target), std::string(note)});
    }
    return {};
}

// The records get a function that shares the reader, and through it the image, so both live until
// the records are gone. On a refusal `records` is left as it was.
std::string read_memory_upload(std::string_view image, std::shared_ptr<const void> image_owner,
                               const UPLOAD_CONTEXT& context, CUploadRecords<TM_TRANSFER_RECORD>& records) {
    auto reader = std::make_shared<CMemoryImageRecords>(std::move(image_owner));
    if (std::string refusal = reader->load(image, context); !refusal.empty()) return refusal;
    const std::size_t count = reader->count_usable();
    records = CUploadRecords<TM_TRANSFER_RECORD>(
        count, [reader](std::vector<TM_TRANSFER_RECORD>& chunk, std::size_t most) { reader->take(chunk, most); });
    return {};
}

// A line with no known member is credited to the uploader. Since the kind column is not read, only
// the confirmed mark can be set in the flags.
void read_term_csv_upload(std::string_view text, const UPLOAD_CONTEXT& context,
                          std::vector<TERM_TRANSFER_RECORD>& records) {
    CCsvUploadReader(context).read(text, term_limits, [&](CSV_UPLOAD_LINE line) {
        records.push_back({static_cast<std::uint16_t>(line.confirmed ? term_transfer_confirmed : 0),
                           line.member != 0 ? line.member : context.current_user, std::move(line.source),
                           std::move(line.target), std::move(line.note)});
    });
}

void read_memory_csv_upload(std::string_view text, const UPLOAD_CONTEXT& context,
                            std::vector<TM_TRANSFER_RECORD>& records) {
    CCsvUploadReader(context).read(text, memory_limits, [&](CSV_UPLOAD_LINE line) {
        TM_TRANSFER_RECORD record;
        record.flags = line.member != 0 ? line.member : context.current_user;
        // Added after the member was assigned, because the assignment replaces the whole word and
        // would wipe the mark.
        if (line.confirmed) record.flags |= memory_transfer_confirmed;
        record.source = std::move(line.source);
        record.target = std::move(line.target);
        record.note = std::move(line.note);
        records.push_back(std::move(record));
    });
}

UPLOAD_FILE read_upload_file(const std::filesystem::path& file, const UPLOAD_CONTEXT& context,
                             CUploadRecords<TERM_TRANSFER_RECORD>& records) {
    std::vector<TERM_TRANSFER_RECORD> read;
    UPLOAD_FILE result = read_file_of_kind(
        file, "qpd", term_texts,
        [&](std::string_view image, const std::shared_ptr<const void>&) {
            return read_dictionary_upload(image, context, read);
        },
        [&](std::string_view text) { read_term_csv_upload(text, context, read); });
    // Runs whatever the result, so after a refusal or an empty file `records` is an empty list,
    // not the earlier one.
    records = CUploadRecords<TERM_TRANSFER_RECORD>(std::move(read));
    return result;
}

// Here `records` is replaced only by a reader that succeeds; after a refusal, an empty file or an
// unsuited extension it keeps what it held, so the caller should pass a fresh one.
UPLOAD_FILE read_upload_file(const std::filesystem::path& file, const UPLOAD_CONTEXT& context,
                             CUploadRecords<TM_TRANSFER_RECORD>& records) {
    return read_file_of_kind(
        file, "qpm", memory_texts,
        [&](std::string_view image, std::shared_ptr<const void> owner) {
            return read_memory_upload(image, std::move(owner), context, records);
        },
        [&](std::string_view text) {
            std::vector<TM_TRANSFER_RECORD> read;
            read_memory_csv_upload(text, context, read);
            records = CUploadRecords<TM_TRANSFER_RECORD>(std::move(read));
        });
}

}  // namespace qelt::server
