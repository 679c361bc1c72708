/*
 * Reads, searches and writes dictionaries whose entries are keyed by a sequence of word ids. A
 * load takes the header, the vocabulary and then the entries, all advancing one position through
 * the image. The static form keeps entries that point into the image, which must outlive it; the
 * dynamic form copies each entry into a record that owns its data and can be written back. Text
 * becomes ids through encode, and lookups search the entries, which must be sorted as
 * compare_word_ids orders them.
 */
#include "project/dictionary_database.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "project/image_io.h"

namespace qelt {
namespace {

// Flags, part of speech, id count, translation length and note length.
constexpr std::size_t kMinEntrySize = 10;
constexpr std::size_t kMaxFieldLength = std::numeric_limits<std::uint16_t>::max();

// Words are joined with nothing between them; id 0 and ids outside the vocabulary each give one
// space. If 3 is "ab" and 4 is "cd", the ids 3, 0, 4 give "ab cd" and 3, 4 give "abcd". The
// returned pointer belongs to text and lasts until text is changed or destroyed.
template <typename Vocabulary>
const char* join_source_text(const Vocabulary& words, std::string& text, const DICTIONARY_ENTRY& entry) {
    text.clear();
    const CPackedU32View ids = entry.ids();
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const std::uint32_t id = ids[i];
        if (id != 0 && id < words.size())
            text.append(words.get_word(id));
        else
            text.push_back(' ');
    }
    return text.c_str();
}

bool equal_ids(CPackedU32View entry, WORD_ID_VIEW ids) { return compare_word_ids(entry, ids) == 0; }

// The entry's source is longer than ids and begins with them.
bool extends_ids(CPackedU32View entry, WORD_ID_VIEW ids) {
    if (entry.size() <= ids.size()) return false;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (entry[i] != ids[i]) return false;
    }
    return true;
}

// Starts at the first entry not below ids and collects the run of equal ones, so several entries
// with the same source are all found. The pointers lead into entries and hold only while it is
// unchanged. Empty ids find nothing, and longer, when given, is then false.
template <typename Entries>
std::size_t find_equal_entries(const Entries& entries, WORD_ID_VIEW ids, std::vector<const DICTIONARY_ENTRY*>& found,
                               bool* longer) {
    found.clear();
    if (longer != nullptr) *longer = false;
    if (ids.empty()) return 0;
    const auto end = entries.end();
    auto entry = lower_bound_entries(entries.begin(), end, ids);
    for (; entry != end && equal_ids(entry->ids(), ids); ++entry) found.push_back(&*entry);
    // Extensions of ids sort directly behind the equal entries, so one look at the next entry
    // settles it. For ids 5, 7 among the entries (5, 7), (5, 7, 2) and (5, 9), the loop stops at
    // (5, 7, 2) and longer becomes true.
    if (longer != nullptr && entry != end) *longer = extends_ids(entry->ids(), ids);
    return found.size();
}

template <typename Entries>
bool has_longer(const Entries& entries, WORD_ID_VIEW ids) {
    if (ids.empty()) return false;
    const auto end = entries.end();
    const auto entry = lower_bound_entries(entries.begin(), end, ids);
    return entry != end && extends_ids(entry->ids(), ids);
}

// The fields go straight into the database as they are read, before the vocabulary and the entries
// have been checked.
bool read_header(CImageReader& reader, CDictionaryDatabase& database) {
    std::uint16_t version = 0;
    return reader.match(std::string_view(DICTIONARY_IMAGE_MAGIC, sizeof DICTIONARY_IMAGE_MAGIC)) &&
           reader.read(version) && version == DICTIONARY_IMAGE_VERSION && reader.read(database.reserved) &&
           reader.read(database.source_language) && reader.read(database.target_language);
}

// The ids and texts are taken as pointers into the image, not copied, so the entry lasts only as
// long as the image. Texts of any length lie before later ids, so these can start at any address
// and are kept as raw bytes.
bool read_entry(CImageReader& reader, DICTIONARY_ENTRY& entry) {
    std::uint16_t word_count = 0;
    std::uint16_t translation_length = 0;
    std::uint16_t note_length = 0;
    if (!reader.read(entry.flags) || !reader.read(entry.part_of_speech) || !reader.read(word_count) ||
        !reader.take(word_count, sizeof(std::uint32_t), entry.word_ids) || !reader.read(translation_length) ||
        !reader.take(translation_length, 1, entry.translation) || !reader.read(note_length) ||
        !reader.take(note_length, 1, entry.note))
        return false;
    entry.word_count = word_count;
    entry.translation_length = translation_length;
    entry.note_length = note_length;
    return true;
}

// Reads an entry and copies its values into the record.
bool read_owned_entry(CImageReader& reader, DYNAMIC_DICTIONARY_RECORD& record) {
    DICTIONARY_ENTRY mapped;
    if (!read_entry(reader, mapped)) return false;
    const CPackedU32View ids = mapped.ids();
    record.flags = mapped.flags;
    record.part_of_speech = mapped.part_of_speech;
    record.source_ids.resize(ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i) record.source_ids[i] = ids[i];
    record.translation_value.assign(mapped.translation_text());
    record.note_value.assign(mapped.note_text());
    // Has to come after the three values are filled, as resizing or assigning them can move their
    // buffers.
    record.update_views();
    return true;
}

template <typename Vocabulary>
bool read_vocabulary(Vocabulary& words, const char* image, std::size_t size, std::size_t& position) {
    return words.read(reinterpret_cast<const std::uint8_t*>(image), size, position);
}

// Text cut to the image's 16-bit length field, never inside a UTF-8 sequence.
std::string_view fit_length_field(std::string_view text) {
    if (text.size() <= kMaxFieldLength) return text;
    // text[length] is the first byte to be dropped. While it is a continuation byte, the cut moves
    // back to the start of that character: a three-byte character at 65,533 to 65,535 is left out
    // whole, and 65,533 bytes remain.
    std::size_t length = kMaxFieldLength;
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
    return text.substr(0, length);
}

bool write_text_field(std::FILE* stream, std::string_view text) {
    text = fit_length_field(text);
    return write_field(stream, static_cast<std::uint16_t>(text.size())) && write_bytes(stream, text.data(), text.size());
}

bool write_entry(std::FILE* stream, const DICTIONARY_ENTRY& entry) {
    // The capped count is both stored and used for the byte length below, so the two agree for
    // sources of more than 65,535 ids.
    const auto word_count = static_cast<std::uint16_t>(std::min<std::uint64_t>(entry.word_count, kMaxFieldLength));
    return write_field(stream, entry.flags) && write_field(stream, entry.part_of_speech) &&
           write_field(stream, word_count) && write_bytes(stream, entry.word_ids, word_count * sizeof(std::uint32_t)) &&
           write_text_field(stream, entry.translation_text()) && write_text_field(stream, entry.note_text());
}

}  // namespace

DYNAMIC_DICTIONARY_RECORD::DYNAMIC_DICTIONARY_RECORD(std::uint16_t flags, std::uint16_t part_of_speech,
                                                     WORD_ID_STRING source_ids, std::string translation,
                                                     std::string note)
    : source_ids(std::move(source_ids)), translation_value(std::move(translation)), note_value(std::move(note)) {
    // These two belong to the base, so they cannot stand in the initialiser list, and this-> tells
    // them from the parameters of the same name.
    this->flags = flags;
    this->part_of_speech = part_of_speech;
    update_views();
}

// The base copy brings over pointers into the other record's buffers; update_views turns them to
// this record's own.
DYNAMIC_DICTIONARY_RECORD::DYNAMIC_DICTIONARY_RECORD(const DYNAMIC_DICTIONARY_RECORD& other)
    : DICTIONARY_ENTRY(other),
      source_ids(other.source_ids),
      translation_value(other.translation_value),
      note_value(other.note_value) {
    update_views();
}

// A moved string can still change its address, since short texts may lie inside the string object
// itself. Both records therefore renew their views, the other one to match whatever its members
// hold after the move.
DYNAMIC_DICTIONARY_RECORD::DYNAMIC_DICTIONARY_RECORD(DYNAMIC_DICTIONARY_RECORD&& other) noexcept
    : DICTIONARY_ENTRY(other),
      source_ids(std::move(other.source_ids)),
      translation_value(std::move(other.translation_value)),
      note_value(std::move(other.note_value)) {
    update_views();
    other.update_views();
}

DYNAMIC_DICTIONARY_RECORD& DYNAMIC_DICTIONARY_RECORD::operator=(const DYNAMIC_DICTIONARY_RECORD& other) {
    if (this != &other) {
        DICTIONARY_ENTRY::operator=(other);
        source_ids = other.source_ids;
        translation_value = other.translation_value;
        note_value = other.note_value;
        update_views();
    }
    return *this;
}

DYNAMIC_DICTIONARY_RECORD& DYNAMIC_DICTIONARY_RECORD::operator=(DYNAMIC_DICTIONARY_RECORD&& other) noexcept {
    // Without this test, moving a record onto itself could lose its values.
    if (this != &other) {
        DICTIONARY_ENTRY::operator=(other);
        source_ids = std::move(other.source_ids);
        translation_value = std::move(other.translation_value);
        note_value = std::move(other.note_value);
        update_views();
        other.update_views();
    }
    return *this;
}

// The base's pointers and lengths must match the owned values at all times, as lookups and
// write_entry read only those. Call this after every change to source_ids, translation_value or
// note_value.
void DYNAMIC_DICTIONARY_RECORD::update_views() {
    word_ids = reinterpret_cast<const char*>(source_ids.data());
    word_count = source_ids.size();
    translation = translation_value.data();
    translation_length = translation_value.size();
    note = note_value.data();
    note_length = note_value.size();
}

// Orders by the first differing id, compared unsigned; when one sequence begins with the other,
// the shorter comes first. So (5, 7) is below (5, 7, 2), which is below (5, 9). Lookups rely on
// this order.
int compare_word_ids(CPackedU32View a, WORD_ID_VIEW b) {
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        const std::uint32_t x = a[i];
        const auto y = static_cast<std::uint32_t>(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// Must give the same order as the overload above, or entries sorted with one could not be searched
// with the other.
int compare_word_ids(CPackedU32View a, CPackedU32View b) {
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        const std::uint32_t x = a[i];
        const std::uint32_t y = b[i];
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}


template <typename Vocabulary>
bool CStaticDictionaryDatabaseImpl<Vocabulary>::load_image(const char* image, std::size_t size,
                                                           std::size_t& position,
                                                           const CImageLoadProgress* progress) {
    CImageReader reader(image, size, position, progress);
    // The order is fixed by the image: the vocabulary moves the same position that the reader
    // uses, so the entries are read from where it ended.
    return read_header(reader, *this) && read_vocabulary(words, image, size, position) &&
           read_counted_items(reader, entries, kMinEntrySize, read_entry);
}

template <typename Vocabulary>
std::uint32_t CStaticDictionaryDatabaseImpl<Vocabulary>::get_word_id(const std::string& word) const {
    return words.get_word_id(word);
}

// Each vocabulary type has its own tokenizer, so encode is specialised for both. These definitions
// must stay ahead of the explicit instantiations further down.
template <>
bool CStaticDictionaryDatabaseImpl<CStaticVocabulyTable>::encode(WORD_ID_STRING& ids, std::string_view text) const {
    return tokenize_to_u32_string(text, ids, words) != 0;
}

template <>
bool CStaticDictionaryDatabaseImpl<CUnorderedStaticVocabulyTable>::encode(WORD_ID_STRING& ids,
                                                                          std::string_view text) const {
    return tokenize_to_u32_string_ex(text, ids, words) != 0;
}

template <typename Vocabulary>
const char* CStaticDictionaryDatabaseImpl<Vocabulary>::source_text(std::string& text,
                                                                   const DICTIONARY_ENTRY& entry) const {
    return join_source_text(words, text, entry);
}

template <typename Vocabulary>
std::size_t CStaticDictionaryDatabaseImpl<Vocabulary>::find_entries_ex(WORD_ID_VIEW ids,
                                                                       std::vector<const DICTIONARY_ENTRY*>& found,
                                                                       bool& longer) const {
    return find_equal_entries(entries, ids, found, &longer);
}

template <typename Vocabulary>
std::size_t CStaticDictionaryDatabaseImpl<Vocabulary>::find_entries(WORD_ID_VIEW ids,
                                                                    std::vector<const DICTIONARY_ENTRY*>& found) const {
    return find_equal_entries(entries, ids, found, nullptr);
}

template <typename Vocabulary>
bool CStaticDictionaryDatabaseImpl<Vocabulary>::has_longer_entry(WORD_ID_VIEW ids) const {
    return has_longer(entries, ids);
}

// The member templates are defined in this source file alone, so other sources can link only to
// the vocabulary types instantiated here.
template class CStaticDictionaryDatabaseImpl<CStaticVocabulyTable>;
template class CStaticDictionaryDatabaseImpl<CUnorderedStaticVocabulyTable>;

bool CDynamicDictionaryDatabase::load_image(const char* image, std::size_t size, std::size_t& position) {
    CImageReader reader(image, size, position);
    // Read into a local list first, so that entries and modified change only when the whole image
    // has been read.
    std::vector<DYNAMIC_DICTIONARY_RECORD> records;
    const bool read = read_header(reader, *this) && read_vocabulary(words, image, size, position) &&
                      read_counted_items(reader, records, kMinEntrySize, read_owned_entry);
    if (!read) return false;
    entries = CSharedRecords<DYNAMIC_DICTIONARY_RECORD>(std::move(records));
    modified = false;
    return true;
}

// Fields go out in the order load_image reads them. The entries are written as they stand, so
// their sorting carries over to the next load. modified is left as it was, since the method is
// const.
bool CDynamicDictionaryDatabase::write(std::FILE* stream) const {
    if (!write_bytes(stream, DICTIONARY_IMAGE_MAGIC, sizeof DICTIONARY_IMAGE_MAGIC) ||
        !write_field(stream, DICTIONARY_IMAGE_VERSION) || !write_field(stream, reserved) ||
        !write_field(stream, source_language) || !write_field(stream, target_language) || !words.write(stream) ||
        !write_field(stream, static_cast<std::uint32_t>(entries.size())))
        return false;
    for (const DYNAMIC_DICTIONARY_RECORD& record : entries) {
        if (!write_entry(stream, record)) return false;
    }
    return true;
}

std::uint32_t CDynamicDictionaryDatabase::get_word_id(const std::string& word) const {
    return words.find_word_id(word);
}

bool CDynamicDictionaryDatabase::encode(WORD_ID_STRING& ids, std::string_view text) const {
    return text_to_word_ids(text, ids, words.table()) != 0;
}

// Chosen for any database that is not const, and it may go on to edit the vocabulary; a pure
// lookup needs a const reference. as_const below also keeps the call from choosing this overload
// again and recursing without end.
bool CDynamicDictionaryDatabase::encode(WORD_ID_STRING& ids, std::string_view text) {
    // Words the dictionary holds need no copy of words it shares with its snapshot.
    if (std::as_const(*this).encode(ids, text)) return true;
    return text_to_word_ids(text, ids, words.edit(), true) != 0;
}

const char* CDynamicDictionaryDatabase::source_text(std::string& text, const DICTIONARY_ENTRY& entry) const {
    return join_source_text(words, text, entry);
}

std::size_t CDynamicDictionaryDatabase::find_entries_ex(WORD_ID_VIEW ids, std::vector<const DICTIONARY_ENTRY*>& found,
                                                        bool& longer) const {
    return find_equal_entries(entries, ids, found, &longer);
}

std::size_t CDynamicDictionaryDatabase::find_entries(WORD_ID_VIEW ids,
                                                     std::vector<const DICTIONARY_ENTRY*>& found) const {
    return find_equal_entries(entries, ids, found, nullptr);
}

bool CDynamicDictionaryDatabase::has_longer_entry(WORD_ID_VIEW ids) const { return has_longer(entries, ids); }

// The entries point into the text of file_, so the file has to stay open and unchanged as long as
// database_ is used. When the file cannot be opened, nothing is loaded.
CUserDictionaryDatabase::CUserDictionaryDatabase(const std::filesystem::path& path, const READ_STEP& step) {
    const CImageLoadProgress progress(step);
    // One progress object serves both the copying of the file and the parsing of its image.
    file_.open(path, platform::FILE_HOLD::copied, progress.copy_step());
    if (!file_.is_open()) return;
    std::size_t position = 0;
    // loaded_ also depends on the last progress step: if that returns false, the dictionary counts
    // as not loaded even though its image was read.
    loaded_ = database_.load_image(file_.text().data(), file_.size(), position, &progress) &&
              progress.reached(file_.size(), file_.size());
}

}  // namespace qelt
