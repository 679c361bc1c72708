#pragma once
// The open project: kind, languages and options, the term bases, memories and projects it refers
// to, its own dictionary and memory, its group binding and its tree of documents; with the
// project file's reader and writer.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "project/base_file.h"
#include "project/dictionary_database.h"
#include "project/project_group_binding.h"
#include "project/published_dictionary.h"
#include "project/tm_database.h"

namespace qelt {

class CDataFile;
class CLanguageSupport;
class CReferenceProjectFile;
struct CReferenceSentenceRecord;
struct CSentencePhraseRecord;

using PROJECT_KIND = std::uint16_t;
inline constexpr PROJECT_KIND PROJECT_TRANSLATION = 1;
inline constexpr PROJECT_KIND PROJECT_ALIGNMENT = 2;
inline constexpr PROJECT_KIND PROJECT_PROOFREADING = 3;
inline constexpr PROJECT_KIND PROJECT_REVISION = 4;

inline bool is_review_project(PROJECT_KIND kind) { return kind == PROJECT_PROOFREADING || kind == PROJECT_REVISION; }

// The file magic of each kind, at offset 0.
inline constexpr char PROJECT_MAGICS[4][5] = {"QTPF", "QAPF", "QPRO", "QREV"};
inline constexpr char PROJECT_END_MARKER[5] = "QNTR";

// Layouts: 512 first, 513 adds the group binding text, 514 the extension text.
inline constexpr std::uint16_t PROJECT_LAYOUT_FIRST = 0x0200;
inline constexpr std::uint16_t PROJECT_LAYOUT_BINDING = 0x0201;
inline constexpr std::uint16_t PROJECT_LAYOUT_CURRENT = 0x0202;

using PROJECT_OPTIONS = std::uint32_t;
inline constexpr PROJECT_OPTIONS PROJECT_AUTO_REPLACE_SIMILAR = 0x1;
inline constexpr PROJECT_OPTIONS PROJECT_CAPITALIZE_TRANSLATION = 0x2;
inline constexpr PROJECT_OPTIONS PROJECT_USE_REFERENCE_CODES = 0x4;
inline constexpr PROJECT_OPTIONS PROJECT_NO_TRAILING_SPACE = 0x8;       // set switches the filling off
inline constexpr PROJECT_OPTIONS PROJECT_NO_HALF_WIDTH_CONVERSION = 0x10;  // set switches the conversion off
inline constexpr PROJECT_OPTIONS PROJECT_UNREVIEWED_GROUP_TERMS = 0x1000;
inline constexpr PROJECT_OPTIONS PROJECT_UNREVIEWED_GROUP_MEMORY = 0x2000;
inline constexpr PROJECT_OPTIONS PROJECT_DEFAULT_OPTIONS = PROJECT_UNREVIEWED_GROUP_MEMORY;

// Load messages.
inline constexpr const char* PROJECT_OPEN_ERROR = "打开文件出错。";
inline constexpr const char* PROJECT_FORMAT_ERROR = "不正确的文件格式。";
inline constexpr const char* PROJECT_NEWER_VERSION_ERROR = "不支持的文件格式，请使用新版本软件打开项目文件。";
inline constexpr const char* PROJECT_LANGUAGE_ERROR = "项目文件的语言方向未支持。";
inline constexpr const char* PROJECT_DAMAGED_ERROR = "由于文件内容损坏，文件无法打开。";

// A file the project refers to: the path as chosen and the same path relative to the program
// folder, with the opened object when it loaded.
template <typename Object>
struct REFERENCE_ENTRY {
    std::u16string path;
    std::u16string relative_path;
    std::unique_ptr<Object> object;
};

class CProjectFile {
public:
    CProjectFile();
    ~CProjectFile();
    CProjectFile(const CProjectFile&) = delete;
    CProjectFile& operator=(const CProjectFile&) = delete;

    // Reads a project file; null with the error text set to one of the load messages.
    static std::unique_ptr<CProjectFile> load(const std::filesystem::path& path, std::string& error);

    // Writes the whole file in the current layout; false at the first failed write.
    bool save(std::FILE* stream);
    // Writes the project as a project of another kind, leaving the object as it was.
    bool save_as_kind(std::FILE* stream, PROJECT_KIND written_kind);

    // Sets the custom languages from the extension text (a text that is no JSON object counts as
    // an empty one).
    bool read_custom_languages();
    // Stores the custom languages into the extension text, keeping its other members; false when
    // the text does not change.
    bool store_custom_languages();

    // Stores committed pairs into the data files' memories under the memories' mutex; indices out
    // of range are skipped.
    void update_file_memories(const std::vector<std::pair<CDataFile*, std::vector<int>>>& changes);

    // Clears the modified flags of the project, its dictionary, its memory and its tree.
    void clear_all_modified();

    // The group binding. Operations that talk to the group do nothing (or give their empty
    // result) unless a group is attached over a connection that is up.
    void set_group_notify_window(std::shared_ptr<platform::IMessageSink> window);
    // Disconnects and stops the group client, as destroying the project does first; for a closing
    // that frees the rest of the project elsewhere, since the client uses what the window side owns.
    void end_group_client();
    bool is_group_connected() const;
    // Background lookups; their answers are announced to the notify window with the job id.
    void request_sentence_info(std::uint32_t job_id, std::string_view sentence);
    void request_tm_phrases(std::uint32_t job_id, std::string_view text);
    // The cached group answers for the text as the records the local lookups produce; matches
    // below the minimum match rate are left out.
    void get_group_tm_matches(std::vector<CReferenceSentenceRecord>& results, std::string_view sentence);
    void get_group_tm_phrases(std::vector<CSentencePhraseRecord>& results, std::string_view text);
    // Asks the group memory now; the target is that of the first hit that has one.
    GROUP_EXACT_MATCH find_group_exact_match(std::string& target, std::string_view sentence);
    // Asks the group term base now; false when not connected or a request failed.
    bool collect_group_terms(CDynamicDictionaryDatabase& terms, std::string_view sentence);
    // The group terms the background lookup of the text found; needs no connection.
    void get_cached_group_terms(CDynamicDictionaryDatabase& terms, std::string_view text);
    // Adds a preferred pair to the project dictionary, a term when shared, and then also sends it
    // to the group term base; false when a text is empty or the dictionary refuses it. Defined
    // with the dictionary's editing (dictionary/project_dictionary.cpp).
    bool add_term(std::string_view source, std::string_view translation, bool share, std::uint16_t part_of_speech);
    // Sends a translated pair to the group memory.
    void add_group_tm_record(std::string_view source, std::string_view target);
    // Builds the memory search's index of the project memory on a thread of its own, to the side
    // (CDynamicTMDatabase::build_word_index_aside): opening a project or importing into its
    // memory does not wait for it, no writer waits for it for longer than a moment, and searches
    // that come meanwhile wait for it without the lock. Called on the window thread after loading
    // and after an import replaced the memory; closing the project stops it.
    void build_memory_search_index();
    // Returns once that build has ended.
    void wait_for_memory_search_index();
    // Called on that build's thread once it has copied the records and before it builds from the
    // copy, without the lock; tests hold the build there.
    std::function<void(std::stop_token)> memory_index_copied;

    // Guards the project's editable memories (the data files' and its own): writers lock it
    // exclusively, lookups on other threads hold it shared while they read.
    std::shared_mutex memories_mutex;
    bool save_as_other_kind = false;  // true only while save_as_kind writes another kind
    bool modified = false;
    PROJECT_KIND kind = PROJECT_TRANSLATION;
    PROJECT_OPTIONS options = PROJECT_DEFAULT_OPTIONS;
    std::uint16_t source_language = 0;
    std::uint16_t target_language = 0;
    double min_match_rate = 0.5;
    std::uint32_t reserved = 0;  // kept from the file
    std::vector<REFERENCE_ENTRY<CUserDictionaryDatabase>> term_bases;
    std::vector<REFERENCE_ENTRY<CTranslationMemoryDatabase>> memories;
    std::vector<REFERENCE_ENTRY<CReferenceProjectFile>> reference_projects;
    // Published to the lookup threads as snapshots; changed only through its `edit`.
    CPublishedDictionary dictionary;
    CDynamicTMDatabase memory;
    // The group binding and `options` are copied by the group client's workers when they connect
    // or attach; whoever changes them while the client lives holds this lock.
    mutable std::mutex binding_mutex;
    std::string server_name;
    std::string server_address;
    std::string group_name;
    CFolder root;
    CLanguageSupport* source_language_support = nullptr;  // shared, not owned
    CLanguageSupport* target_language_support = nullptr;
    std::string extension_text;  // a JSON object
    std::string custom_source_language;
    std::string custom_target_language;
    // Last, so that it is built when everything it reads exists; null without an installed factory.
    std::unique_ptr<IProjectGroupClient> group_client;

private:
    bool read_body(const char* data, std::size_t size, std::string& error);
    bool read_dictionary(const char* data, std::size_t size, std::size_t& position);
    bool read_header(const char* data, std::size_t size, std::size_t& position, std::uint16_t& layout,
                     std::string& error);

    // Last, so that it is joined before anything the build reads goes.
    std::jthread memory_index_builder_;
};

// A new empty project of the kind and languages with every modified flag clear.
std::unique_ptr<CProjectFile> new_project_file(PROJECT_KIND kind, std::uint16_t source_language,
                                               std::uint16_t target_language);

// The dictionaries whose terms the project's lookups and quality checks find, in the order they
// are searched: the snapshot of the project dictionary given (none: left out, for a term matcher
// that takes its own), the loaded reference projects' dictionaries and the loaded term bases that
// hold entries.
std::vector<const CDictionaryDatabase*> term_lookup_dictionaries(const CProjectFile& project,
                                                                 const CDynamicDictionaryDatabase* project_dictionary);

// Whether the project format knows the language id (0, no language, included).
bool is_project_language(std::uint16_t language);

// The kind of a project magic, 0 when it is none.
PROJECT_KIND project_kind_of_magic(std::string_view first_bytes);

// "." and ".." resolved without touching the file system.
std::filesystem::path canonicalize_path(const std::filesystem::path& path);

// The path relative to a folder ("./sub/file" below it, "../other/file" beside it) when both are
// absolute and on the same root; otherwise the path as given.
std::u16string relative_path_from_folder(std::u16string_view path, const std::filesystem::path& folder);

// The path stored beside a chosen one: relative to the program folder when it lies below the
// same root, otherwise the chosen path itself.
std::u16string program_relative_path(std::u16string_view path);

// The bytes of the whole project file as a project of the given kind (its own or another);
// false when writing failed.
bool project_image(CProjectFile& project, PROJECT_KIND written_kind, std::string& bytes);

// Writes the project to the file through a temporary file beside it that is renamed over it, so
// the old file stays whole until the new one is complete. Returns an error text, empty on success.
std::string write_project_file(CProjectFile& project, const std::filesystem::path& file);

// Splits a group server address "host" or "host:port" (default port 9001); false when the host
// is empty or not a plain host name, or the port is not a decimal number from 1 to 65535.
bool split_server_address(std::string_view address, std::string& host, std::uint16_t& port);

}  // namespace qelt
