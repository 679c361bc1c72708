/*
 * Loads and saves the project file and keeps the open project's references, index thread and
 * modified flags in order. Loading maps the file, checks the header, then reads the body blocks in
 * a fixed order that save repeats; one position runs through them, so a block cannot be skipped or
 * moved. A reference whose file does not open keeps its paths and has no object, and loading goes
 * on. Readers return false without a text for damaged data, and load supplies the general message.
 * Saving to disk first builds the whole image in memory, then hands it to the atomic writer.
 */
#include "project/project_file.h"

#include <array>
#include <cstring>
#include <exception>
#include <new>
#include <optional>
#include <sstream>

#include "base/file_io.h"
#include "base/json_value.h"
#include "base/key_value_lines.h"
#include "platform/file_descriptor.h"
#include "platform/folders.h"
#include "platform/mapped_file.h"
#include "project/data_file.h"
#include "project/image_io.h"
#include "project/project_io.h"
#include "project/reference_project.h"
#include "text/language_support.h"
#include "textcore/utf8.h"

namespace qelt {

namespace {

// Written into each saved file as the reader version it asks for; read_header refuses a file that
// asks for more than this number.
constexpr std::uint32_t PROJECT_READER_VERSION = PROJECT_LAYOUT_CURRENT;
constexpr std::uint16_t DEFAULT_GROUP_SERVER_PORT = 9001;
// Each reference holds at least the counts of its two paths.
constexpr std::size_t MIN_REFERENCE_SIZE = 2 * sizeof(std::uint32_t);

bool is_surrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }

// A stored path is used only when it is a whole UTF-16 text without NUL; anything else could
// name another file than the one stored.
std::optional<std::filesystem::path> usable_path(std::u16string_view stored) {
    // An empty stored path means there is nothing to open. It is turned away here because an empty
    // relative path joined to the program folder would name the folder itself.
    if (stored.empty())
        return std::nullopt;
    for (std::size_t i = 0; i < stored.size(); ++i) {
        const char16_t unit = stored[i];
        if (unit == 0)
            return std::nullopt;
        if (!is_surrogate(unit))
            continue;
        // A high surrogate (below 0xDC00) must be followed by a low one: D83D DE00 passes and the
        // extra step of i skips DE00. A lone DE00, or D83D at the end of the text, rejects the
        // whole path.
        const bool paired = unit < 0xDC00 && i + 1 < stored.size() && stored[i + 1] >= 0xDC00 && stored[i + 1] <= 0xDFFF;
        if (!paired)
            return std::nullopt;
        ++i;
    }
    return std::filesystem::path(wide_to_utf8(stored));
}

bool is_object_loaded(const CUserDictionaryDatabase& object) { return object.is_loaded(); }
bool is_object_loaded(const CTranslationMemoryDatabase& object) { return object.is_loaded(); }
bool is_object_loaded(const CReferenceProjectFile& object) { return object.is_loaded(); }

// Only regular files are opened: a stored path naming a pipe or a device would block the load or
// read what no project refers to.
template <typename Object>
std::unique_ptr<Object> open_loaded(const std::filesystem::path& path) {
    // The overload taking an error code does not throw for a missing or unreadable path; it
    // returns false, so the reference merely stays closed and the project still loads.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return nullptr;
    auto object = std::make_unique<Object>(path);
    return is_object_loaded(*object) ? std::move(object) : nullptr;
}

// The path relative to the program folder is tried first, so references that moved together with
// the program are still found; a reference that opens under neither path stays without an object.
template <typename Object>
void open_reference(REFERENCE_ENTRY<Object>& entry) {
    const std::filesystem::path program = platform::program_folder();
    const auto relative = usable_path(entry.relative_path);
    // With no known program folder the relative path is skipped, since joined to an empty folder
    // it would be resolved against the current directory.
    if (!program.empty() && relative) {
        entry.object = open_loaded<Object>(canonicalize_path(program / *relative));
        if (entry.object)
            return;
    }
    if (const auto chosen = usable_path(entry.path))
        entry.object = open_loaded<Object>(*chosen);
}

// Reads the whole list before opening anything, so damaged data fails before files are touched.
// The result tells only whether the stored paths could be read; entries that do not open remain in
// the list, and write_reference_list writes their paths back unchanged.
template <typename Object>
bool read_reference_list(CImageReader& reader, std::vector<REFERENCE_ENTRY<Object>>& list) {
    const auto read_paths = [](CImageReader& paths_reader, REFERENCE_ENTRY<Object>& entry) {
        return read_wide_string(paths_reader, entry.path) && read_wide_string(paths_reader, entry.relative_path);
    };
    if (!read_counted_items(reader, list, MIN_REFERENCE_SIZE, read_paths))
        return false;
    for (auto& entry : list)
        open_reference(entry);
    return true;
}

template <typename Object>
bool write_reference_list(std::FILE* stream, const std::vector<REFERENCE_ENTRY<Object>>& list) {
    // The count is stored in 32 bits, so a longer list is refused instead of being written with a
    // cut-off count that the reader would then trust to find the next block.
    if (list.size() > UINT32_MAX || !write_field(stream, static_cast<std::uint32_t>(list.size())))
        return false;
    for (const auto& entry : list) {
        if (!write_wide_string(stream, entry.path) || !write_wide_string(stream, entry.relative_path))
            return false;
    }
    return true;
}

// Holds pointers to the caller's strings, not copies: read_body fills the strings through them and
// save reads from them. Both use this one table, so the names written are the names looked for.
// The strings must outlive the returned array.
std::array<KEY_VALUE_FIELD, 3> group_binding_fields(std::string& server_name, std::string& server_address,
                                                   std::string& group_name) {
    return {{{"server_name", &server_name}, {"server_address", &server_address}, {"group_name", &group_name}}};
}

// Text that does not parse, or parses to something other than an object, gives an empty object;
// callers need no separate case for an empty or foreign extension text.
CJsonValue::Object parse_extension(std::string_view text) {
    CJsonValue value;
    if (!value.parse(text) || value.kind() != JSON_OBJECT)
        return {};
    return value.object();
}

std::string json_string_member(const CJsonValue::Object& members, const std::string& key) {
    const auto found = members.find(key);
    return found != members.end() && found->second.kind() == JSON_STRING ? found->second.string() : std::string();
}

}  // namespace

CProjectFile::CProjectFile() : group_client(new_project_group_client(*this)) {}

// After the client is gone the members are destroyed in reverse order of declaration, which begins
// with the index thread: its destructor asks it to stop and joins it while the memory and mutex it
// uses still exist.
CProjectFile::~CProjectFile() { end_group_client(); }

// The client's workers read this project, so they are told and stopped before anything else goes.
void CProjectFile::end_group_client() {
    // The client is null when no factory is installed or after an earlier call, so this may run
    // twice, as it does when an owner calls it before destroying the project.
    if (group_client && group_client->is_connected()) group_client->disconnect(true);
    group_client.reset();
}

void CProjectFile::build_memory_search_index() {
    if (memory.records.size() < TM_INDEX_MIN_RECORDS) return;
    // Marked before the thread starts, so that no search that comes first builds the index under
    // the lock itself.
    const std::uint64_t ticket = memory.word_index.start_build_aside();
    // If an earlier build is still running, the assignment asks it to stop and joins it before the
    // new thread takes its place, so a second import may wait here briefly. The lambda keeps this,
    // which stays valid because a project can be neither copied nor moved and joins the thread on
    // destruction.
    memory_index_builder_ = std::jthread([this, ticket](std::stop_token stop) {
        memory.build_word_index_aside(ticket, memories_mutex, stop, memory_index_copied);
    });
}

void CProjectFile::wait_for_memory_search_index() {
    if (memory_index_builder_.joinable()) memory_index_builder_.join();
}

// The pointers are borrowed from the project's references and from the snapshot passed in. The
// caller must keep both alive, and must not replace the references, while it uses the list.
std::vector<const CDictionaryDatabase*> term_lookup_dictionaries(const CProjectFile& project,
                                                                 const CDynamicDictionaryDatabase* project_dictionary) {
    std::vector<const CDictionaryDatabase*> list;
    if (project_dictionary != nullptr) list.push_back(project_dictionary);
    for (const auto& reference : project.reference_projects) {
        if (reference.object && reference.object->is_loaded())
            list.push_back(&reference.object->dictionary);
    }
    for (const auto& term_base : project.term_bases) {
        if (term_base.object && term_base.object->is_loaded() && !term_base.object->database().entries.empty())
            list.push_back(&term_base.object->database());
    }
    return list;
}

bool is_project_language(std::uint16_t language) { return language == 0 || get_language_name(language) != nullptr; }

// The kind is the index in PROJECT_MAGICS plus one: "QPRO" stands at index 2 and gives 3,
// PROJECT_PROOFREADING. The order of that array is therefore part of the format, and save relies
// on it in the other direction. Fewer than four bytes give 0.
PROJECT_KIND project_kind_of_magic(std::string_view first_bytes) {
    if (first_bytes.size() < 4)
        return 0;
    for (std::size_t i = 0; i < std::size(PROJECT_MAGICS); ++i) {
        if (first_bytes.substr(0, 4) == PROJECT_MAGICS[i])
            return static_cast<PROJECT_KIND>(i + 1);
    }
    return 0;
}

std::filesystem::path canonicalize_path(const std::filesystem::path& path) { return path.lexically_normal(); }

// With the folder /opt/app, /opt/app/data/a becomes "./data/a" and /opt/other/a becomes
// "../other/a". Both sides are normalized first, because lexically_relative compares components as
// written. The folder itself would give ".", which names no file, so that path is returned as it
// came.
std::u16string relative_path_from_folder(std::u16string_view path, const std::filesystem::path& folder) {
    const std::filesystem::path chosen(wide_to_utf8(path));
    if (folder.empty() || !chosen.is_absolute() || !folder.is_absolute() || chosen.root_name() != folder.root_name())
        return std::u16string(path);
    const std::filesystem::path relative = chosen.lexically_normal().lexically_relative(folder.lexically_normal());
    if (relative.empty() || relative == ".") return std::u16string(path);
    const std::string text = relative.string();
    // A path below the folder is written "./rest", one beside it "../rest".
    return utf8_view_to_wide(text.starts_with("..") ? text : "./" + text);
}

std::u16string program_relative_path(std::u16string_view path) {
    return relative_path_from_folder(path, platform::program_folder());
}

std::unique_ptr<CProjectFile> new_project_file(PROJECT_KIND kind, std::uint16_t source_language,
                                               std::uint16_t target_language) {
    auto project = std::make_unique<CProjectFile>();
    project->kind = kind;
    project->source_language = source_language;
    project->target_language = target_language;
    project->source_language_support = get_language_support(source_language);
    project->target_language_support = get_language_support(target_language);
    // The dictionary is published to other threads as snapshots, so even its languages are set
    // through edit and not directly.
    project->dictionary.edit([&](CDynamicDictionaryDatabase& dictionary) {
        dictionary.source_language = source_language;
        dictionary.target_language = target_language;
        return true;
    });
    project->memory.source_language = source_language;
    project->memory.target_language = target_language;
    // Comes last, so that setting the languages does not count as a change the user would have to
    // save.
    project->clear_all_modified();
    return project;
}

std::unique_ptr<CProjectFile> CProjectFile::load(const std::filesystem::path& path, std::string& error) {
    error.clear();
    try {
        // The mapping lives only until load returns; the body is read from it within this call.
        const platform::CMappedFile file(path);
        if (!file.is_open()) {
            error = file.error();
            return nullptr;
        }
        auto project = std::make_unique<CProjectFile>();
        // A reader that knows the reason sets the text itself, such as a newer version or an
        // unsupported language. An empty text means the data ended early or did not fit the
        // format, and is reported as damage.
        if (!project->read_body(file.text().data(), file.size(), error)) {
            if (error.empty())
                error = PROJECT_DAMAGED_ERROR;
            return nullptr;
        }
        project->clear_all_modified();
        // Started only after the whole body was read, since from here on another thread reads the
        // project's memory.
        project->build_memory_search_index();
        return project;
    } catch (const std::exception&) {
        // Exceptions from reading, such as a failed allocation, end here as the general open
        // error; the partly read project is freed on the way out.
        error = PROJECT_OPEN_ERROR;
        return nullptr;
    }
}

bool CProjectFile::read_header(const char* data, std::size_t size, std::size_t& position, std::uint16_t& layout,
                               std::string& error) {
    kind = project_kind_of_magic(std::string_view(data, size));
    if (kind == 0) {
        error = PROJECT_FORMAT_ERROR;
        return false;
    }
    CImageReader reader(data, size, position);
    // The reader works on this same position variable, so moving it to 4 after the reader was made
    // still skips the magic that was just checked.
    position = 4;
    std::uint32_t reader_version = 0;
    if (!reader.read(reader_version))
        return false;
    // Tested before the layout, so a file needing a newer reader gets its own message and is not
    // reported as damaged by the range check below.
    if (reader_version > PROJECT_READER_VERSION) {
        error = PROJECT_NEWER_VERSION_ERROR;
        return false;
    }
    if (!reader.read(layout) || layout < PROJECT_LAYOUT_FIRST || layout > PROJECT_LAYOUT_CURRENT ||
        !reader.read(options) || !reader.read(source_language) || !reader.read(target_language) ||
        !reader.read(min_match_rate))
        return false;
    // Checked before the language supports are fetched. Id 0 passes, as a project may have no
    // language set.
    if (!is_project_language(source_language) || !is_project_language(target_language)) {
        error = PROJECT_LANGUAGE_ERROR;
        return false;
    }
    source_language_support = get_language_support(source_language);
    target_language_support = get_language_support(target_language);
    return reader.read(reserved);
}

// Loads into a fresh object and publishes it only when the image was read whole, so holders of a
// snapshot never see a half-filled dictionary.
bool CProjectFile::read_dictionary(const char* data, std::size_t size, std::size_t& position) {
    auto loaded = std::make_shared<CDynamicDictionaryDatabase>();
    if (!loaded->load_image(data, size, position)) return false;
    dictionary.replace(std::move(loaded));
    return true;
}

bool CProjectFile::read_body(const char* data, std::size_t size, std::string& error) {
    std::size_t position = 0;
    std::uint16_t layout = 0;
    if (!read_header(data, size, position, layout, error))
        return false;
    CImageReader reader(data, size, position);
    if (!read_reference_list(reader, term_bases) || !read_reference_list(reader, memories))
        return false;
    // Compares with the source language the header has just set: in a project from A to B, a
    // memory from B to A is swapped so that its source side is the project's. Entries that did not
    // open have no object and are passed over.
    for (auto& entry : memories) {
        if (entry.object && entry.object->database().source_language != source_language)
            entry.object->database().swap_direction();
    }
    if (!read_reference_list(reader, reference_projects))
        return false;
    // A file of layout 512 has neither text and one of 513 only the binding. Missing texts leave
    // their strings empty and take no bytes, so reading them unasked would eat into the document
    // tree.
    if (layout >= PROJECT_LAYOUT_BINDING) {
        std::string binding;
        if (!read_string(reader, binding))
            return false;
        parse_key_value_lines(binding, group_binding_fields(server_name, server_address, group_name));
    }
    if (layout >= PROJECT_LAYOUT_CURRENT) {
        if (!read_string(reader, extension_text))
            return false;
        read_custom_languages();
    }
    // The order of the operands is the order in the file, and && stops at the first failure. The
    // end marker must stand exactly where the memory ends, which catches a block that read too
    // much or too little.
    return root.read(*this, data, size, position) && read_dictionary(data, size, position) &&
           memory.load_image(data, size, position) && reader.match(PROJECT_END_MARKER);
}

// The kind is checked first because kind - 1 indexes PROJECT_MAGICS; 0 or 5 would read outside it.
// The current layout is written whatever layout was loaded, so a project from a 512 file gains
// both the binding and the extension text. On false the stream may already hold part of the file.
bool CProjectFile::save(std::FILE* stream) {
    if (kind < PROJECT_TRANSLATION || kind > PROJECT_REVISION)
        return false;
    if (!write_bytes(stream, PROJECT_MAGICS[kind - 1], 4) || !write_field(stream, PROJECT_READER_VERSION) ||
        !write_field(stream, PROJECT_LAYOUT_CURRENT) || !write_field(stream, options) ||
        !write_field(stream, source_language) || !write_field(stream, target_language) ||
        !write_field(stream, min_match_rate) || !write_field(stream, reserved))
        return false;
    if (!write_reference_list(stream, term_bases) || !write_reference_list(stream, memories) ||
        !write_reference_list(stream, reference_projects))
        return false;
    // A value that would plant lines of its own cannot be written back faithfully.
    std::string binding;
    if (!join_key_value_lines(binding, group_binding_fields(server_name, server_address, group_name)).empty())
        return false;
    if (!write_string(stream, binding) || !write_string(stream, extension_text))
        return false;
    // The dictionary is written from one snapshot, so an edit published meanwhile cannot mix old
    // and new entries in the image.
    return root.write(*this, stream) && dictionary.snapshot()->write(stream) && memory.write(stream) &&
           write_bytes(stream, PROJECT_END_MARKER, 4);
}

// Save takes the magic from kind, so the member is switched for the length of the call and put
// back whether save returns true or false. Code that reads kind during the call sees the written
// kind, and the flag tells the writers that receive the project that it is not the project's own.
bool CProjectFile::save_as_kind(std::FILE* stream, PROJECT_KIND written_kind) {
    const PROJECT_KIND own_kind = kind;
    kind = written_kind;
    save_as_other_kind = written_kind != own_kind;
    const bool saved = save(stream);
    kind = own_kind;
    save_as_other_kind = false;
    return saved;
}

bool CProjectFile::read_custom_languages() {
    const CJsonValue::Object members = parse_extension(extension_text);
    custom_source_language = json_string_member(members, "src_lang");
    custom_target_language = json_string_member(members, "tar_lang");
    return true;
}

bool CProjectFile::store_custom_languages() {
    // Starts from the members already stored, so that those this program does not use survive;
    // only the two language members are replaced or added.
    CJsonValue::Object members = parse_extension(extension_text);
    members["src_lang"] = CJsonValue(custom_source_language);
    members["tar_lang"] = CJsonValue(custom_target_language);
    std::ostringstream out;
    unsigned level = 0;
    CJsonValue::write_object(out, members, level, false, true);
    std::string text = std::move(out).str();
    // The comparison is between texts, not values. An equal text leaves the modified flag alone,
    // so storing unchanged languages does not ask for a save.
    if (text == extension_text)
        return false;
    extension_text = std::move(text);
    modified = true;
    return true;
}

void CProjectFile::update_file_memories(const std::vector<std::pair<CDataFile*, std::vector<int>>>& changes) {
    // Taken once for the whole batch, so a lookup holding the mutex shared sees either none or all
    // of these pairs. A caller that already holds this mutex must not call here, as it is not
    // recursive.
    const std::lock_guard lock(memories_mutex);
    for (const auto& [file, indices] : changes) {
        for (const int index : indices) {
            // The sign is tested before the cast, which would turn -1 into a huge index. The bound
            // is read under the lock and for each index anew.
            if (index < 0 || static_cast<std::size_t>(index) >= file->records.size())
                continue;
            const CTranslationRecord& record = file->records[index];
            file->memory.add_record(record.id, record.source, record.target, {});
        }
    }
}

void CProjectFile::clear_all_modified() {
    modified = false;
    dictionary.modified = false;
    memory.modified = false;
    root.clear_modified();
}

bool project_image(CProjectFile& project, PROJECT_KIND written_kind, std::string& bytes) {
    return image_bytes(bytes, [&](std::FILE* stream) { return project.save_as_kind(stream, written_kind); });
}

// The image is complete before the target is touched, so a failed save returns its message and
// leaves the old file as it was.
std::string write_project_file(CProjectFile& project, const std::filesystem::path& file) {
    std::string bytes;
    if (!project_image(project, project.kind, bytes))
        return "保存文件出错。";
    return platform::write_file_atomically(file, bytes);
}

bool split_server_address(std::string_view address, std::string& host, std::uint16_t& port) {
    const std::size_t colon = address.find(':');
    // Without a colon find gives npos, and substr then takes the whole address as the host. An
    // address that begins with a colon has an empty host and is refused.
    const std::string_view host_part = address.substr(0, colon);
    if (host_part.empty())
        return false;
    for (const char c : host_part) {
        const bool allowed = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || c == '.' || c == '-';
        if (!allowed)
            return false;
    }
    std::uint32_t number = DEFAULT_GROUP_SERVER_PORT;
    if (colon != std::string_view::npos) {
        const std::string_view digits = address.substr(colon + 1);
        // Five digits reach at most 99999, so the sum below cannot overflow. 70000 passes this
        // test and is refused by the range check; in "host:80:1" the second colon fails the digit
        // test.
        if (digits.empty() || digits.size() > 5)
            return false;
        number = 0;
        for (const char c : digits) {
            if (c < '0' || c > '9')
                return false;
            number = number * 10 + static_cast<std::uint32_t>(c - '0');
        }
        if (number == 0 || number > 0xFFFF)
            return false;
    }
    // The outputs are assigned only here, so a refused address leaves the caller's host and port
    // unchanged.
    host = host_part;
    port = static_cast<std::uint16_t>(number);
    return true;
}

}  // namespace qelt
