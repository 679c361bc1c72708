/*
 * Checks a project from memory to disk and back: saving, loading, its references and the paths
 * that lead to them. Most tests build a project or craft its bytes by hand, store them as a file
 * in a temporary folder and load that file. Comparing the bytes of a second save with the first
 * covers fields that no single check names. Format processors must be registered before files with
 * units can be loaded, which the fixture does for each test. The tests at the end cover server
 * addresses and path text and need no project.
 */
#include "project/project_file.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <random>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/binary_io.h"
#include "platform/folders.h"
#include "project/align_file.h"
#include "project/data_file.h"
#include "project/project_test_support.h"
#include "project/reference_project.h"
#include "project/test_format_processor.h"
#include "testing/named_pipe.h"
#include "testing/temp_dir.h"
#include "textcore/utf8.h"

namespace qelt {
namespace {

using testing::TempDir;

class ProjectFileTest : public ::testing::Test {
protected:
    void SetUp() override { testing::register_test_format_processors(); }

    std::filesystem::path store(std::string_view name, const std::string& bytes) {
        const auto path = dir / name;
        testing::write_file_bytes(path, bytes);
        return path;
    }

    // The name is fixed, so a later call overwrites the earlier file, and messages that quote a
    // path can be predicted.
    std::unique_ptr<CProjectFile> load_bytes(const std::string& bytes, std::string& error) {
        return CProjectFile::load(store("loaded.qpr", bytes), error);
    }

    TempDir dir;
};

std::unique_ptr<CDataFile> make_data_file(std::u16string name, const std::vector<std::string>& units) {
    auto file = std::make_unique<CDataFile>(std::move(name));
    auto processor = testing::make_test_processor(units);
    processor->get_segments(file->records);
    file->set_processor(std::move(processor));
    // The map has to be built after the records are filled, so that a unit can be found by its id,
    // as in update_file_memories.
    file->rebuild_id_map();
    return file;
}

// A project with something in every part of the file.
std::unique_ptr<CProjectFile> make_full_project() {
    auto project = new_project_file(PROJECT_TRANSLATION, 2, 1);
    project->options = 0x2013;
    project->min_match_rate = 0.75;
    project->reserved = 0xABCD;
    // None of the referenced files exists, so they have paths but no object, and loading has to
    // cope with that.
    project->term_bases.push_back({u"/nowhere/terms.qpd", u"../nowhere/terms.qpd", nullptr});
    project->memories.push_back({u"/nowhere/memory.qpm", u"/nowhere/memory.qpm", nullptr});
    project->reference_projects.push_back({u"/nowhere/other.qpr", u"other.qpr", nullptr});
    project->server_name = "group server";
    project->server_address = "example.org:9100";
    project->group_name = "team";
    // The languages are set only inside this text and not in the custom language fields, so the
    // "en" and "zh" seen after loading come from reading it.
    project->extension_text = R"({"other":1,"src_lang":"en","tar_lang":"zh"})";
    project->root.name = u"root";
    auto folder = std::make_unique<CFolder>(u"文件夹");
    auto data_file = make_data_file(u"a.txt", {"One.", "Two."});
    data_file->records[0].target = "一。";
    data_file->records[0].flags = RECORD_LOCKED;
    data_file->records[1].note = "note";
    data_file->records[1].values = {7, 8};
    data_file->records[1].target_tags = {0xC1000000, 0xD1000003};
    data_file->file_text = "text";
    data_file->file_value = 42;
    data_file->memory.add_record(1, "One.", "一。", "");
    folder->add_child(std::move(data_file));
    project->root.add_child(std::move(folder));
    // An alignment file makes the tree hold both kinds of leaf. It also prevents this project from
    // being opened as a reference, which a later test uses.
    project->root.add_child(new_align_file_from_text_lists(u"pair", {"Left."}, {"左。"}));
    project->memory.add_record(0, "Hello world.", "你好，世界。", "n");
    project->clear_all_modified();
    return project;
}

TEST_F(ProjectFileTest, EmptyProjectIsPinnedAndReadsBack) {
    auto project = new_project_file(PROJECT_TRANSLATION, 2, 1);
    const std::string bytes = testing::project_bytes(*project);
    // The stored file pins the exact bytes, so a change of layout or of a default value fails here
    // even if saving and loading still agree with each other.
    EXPECT_EQ(bytes, testing::read_file_bytes(testing::test_data_dir() / "project/empty_translation.qpr"));

    std::string error;
    auto loaded = load_bytes(bytes, error);
    ASSERT_TRUE(loaded) << error;
    EXPECT_EQ(error, "");
    EXPECT_EQ(loaded->kind, PROJECT_TRANSLATION);
    EXPECT_EQ(loaded->source_language, 2);
    EXPECT_EQ(loaded->target_language, 1);
    EXPECT_EQ(loaded->options, 0x2000u);
    EXPECT_EQ(loaded->min_match_rate, 0.5);
    EXPECT_TRUE(loaded->term_bases.empty());
    EXPECT_TRUE(loaded->memories.empty());
    EXPECT_TRUE(loaded->reference_projects.empty());
    EXPECT_EQ(loaded->server_name + loaded->server_address + loaded->group_name, "");
    EXPECT_TRUE(loaded->root.children.empty());
    // Loading fills the same members that editing does, so it has to leave everything marked as
    // unchanged.
    EXPECT_FALSE(loaded->modified || loaded->dictionary.modified || loaded->memory.modified ||
                 loaded->root.is_modified());
    EXPECT_EQ(testing::project_bytes(*loaded), bytes);
}

TEST_F(ProjectFileTest, FullProjectSurvivesSaveAndLoad) {
    auto project = make_full_project();
    const std::string bytes = testing::project_bytes(*project);
    ASSERT_FALSE(bytes.empty());

    std::string error;
    auto loaded = load_bytes(bytes, error);
    ASSERT_TRUE(loaded) << error;
    EXPECT_EQ(testing::project_bytes(*loaded), bytes);
    EXPECT_EQ(loaded->options, 0x2013u);
    EXPECT_EQ(loaded->min_match_rate, 0.75);
    EXPECT_EQ(loaded->reserved, 0xABCDu);
    ASSERT_EQ(loaded->term_bases.size(), 1u);
    EXPECT_EQ(loaded->term_bases[0].relative_path, u"../nowhere/terms.qpd");
    // The entry remains without an object. Dropping it would lose the reference at the next save.
    EXPECT_FALSE(loaded->term_bases[0].object);
    EXPECT_EQ(loaded->server_address, "example.org:9100");
    EXPECT_EQ(loaded->group_name, "team");
    EXPECT_EQ(loaded->custom_source_language, "en");
    EXPECT_EQ(loaded->custom_target_language, "zh");
    EXPECT_EQ(loaded->root.name, u"root");
    ASSERT_EQ(loaded->root.children.size(), 2u);
    const auto& folder = static_cast<const CFolder&>(*loaded->root.children[0]);
    // Parent pointers are not part of the test's comparison of bytes, so they are checked by
    // address: they have to point into the loaded tree.
    EXPECT_EQ(folder.parent, &loaded->root);
    ASSERT_EQ(folder.children.size(), 1u);
    const auto& data_file = static_cast<const CDataFile&>(*folder.children[0]);
    EXPECT_EQ(data_file.parent, &folder);
    EXPECT_EQ(data_file.processor->owner, &data_file);
    const auto& original = static_cast<const CFolder&>(*project->root.children[0]).children[0];
    EXPECT_EQ(data_file.records, static_cast<const CDataFile&>(*original).records);
    // The two units have the ids 1 and 2, so 3 is the next one to try.
    EXPECT_EQ(data_file.next_id_hint, 3u);
    EXPECT_EQ(loaded->root.children[1]->kind, NODE_ALIGN_FILE);
    EXPECT_FALSE(loaded->root.is_modified());
}

TEST_F(ProjectFileTest, EveryKindWritesItsMagic) {
    struct Case {
        PROJECT_KIND kind;
        std::string_view magic;
    };
    const Case cases[] = {{1, "QTPF"}, {2, "QAPF"}, {3, "QPRO"}, {4, "QREV"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.magic);
        auto project = new_project_file(c.kind, 1, 2);
        const std::string bytes = testing::project_bytes(*project);
        EXPECT_EQ(bytes.substr(0, 4), c.magic);
        std::string error;
        auto loaded = load_bytes(bytes, error);
        ASSERT_TRUE(loaded) << error;
        EXPECT_EQ(loaded->kind, c.kind);
    }
    // A kind without a magic cannot be written and yields no bytes.
    auto project = new_project_file(5, 1, 2);
    EXPECT_EQ(testing::project_bytes(*project), "");
}

TEST_F(ProjectFileTest, EarlierLayoutsLoadAndSaveAsCurrent) {
    struct Case {
        std::uint16_t layout;
        std::string_view binding;
        std::string_view extension;
        std::string_view group;
        std::string_view custom_source;
    };
    // The rows show what each layout added: 0x0201 brings the group binding and 0x0202 the
    // extension text. What a layout lacks is loaded as empty.
    const Case cases[] = {
        {0x0200, "", "", "", ""},
        {0x0201, "server_name=s\ngroup_name=g", "", "g", ""},
        {0x0202, "group_name=g", R"({"src_lang":"fr"})", "g", "fr"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        testing::PROJECT_HEADER header;
        header.layout = c.layout;
        const std::string bytes = testing::project_prologue(header, c.binding, c.extension) +
                                  testing::folder_head(u"", 0) + testing::project_epilogue();
        std::string error;
        auto loaded = load_bytes(bytes, error);
        ASSERT_TRUE(loaded) << error;
        EXPECT_EQ(loaded->group_name, c.group);
        EXPECT_EQ(loaded->custom_source_language, c.custom_source);
        const std::string saved = testing::project_bytes(*loaded);
        std::uint16_t written_layout = 0;
        // The layout number takes two bytes at offset 8. Copying them avoids reading an integer
        // from an address that may not be aligned.
        std::memcpy(&written_layout, saved.data() + 8, sizeof written_layout);
        EXPECT_EQ(written_layout, 0x0202);
    }
}

TEST_F(ProjectFileTest, LoadMessagesOnCraftedFiles) {
    const std::string body = testing::folder_head(u"", 0) + testing::project_epilogue();
    // Starts from a valid header and changes one field, so a refusal can only be due to that
    // field.
    const auto with_header = [&](auto change) {
        testing::PROJECT_HEADER header;
        change(header);
        return testing::project_prologue(header) + body;
    };
    const std::string valid = with_header([](auto&) {});
    // The folder announces one child, and the child's node kind 3 is the only thing wrong with the
    // file.
    std::string bad_child = testing::project_prologue({}) + testing::folder_head(u"", 1);
    append_u16(bad_child, 3);
    bad_child += testing::project_epilogue();

    struct Case {
        const char* name;
        std::string bytes;
        std::string message;
    };
    // The magic decides between the two messages: with fewer than four bytes or an unknown magic
    // the file is not a project, while one that ends after a good magic is damaged. Version and
    // languages have messages of their own.
    const Case cases[] = {
        {"empty file", "", "文件为空：“" + (dir / "loaded.qpr").string() + "”"},
        {"unknown magic", "XXXX" + valid.substr(4), PROJECT_FORMAT_ERROR},
        {"two bytes", "QT", PROJECT_FORMAT_ERROR},
        {"magic alone", "QTPF", PROJECT_DAMAGED_ERROR},
        {"seven bytes", valid.substr(0, 7), PROJECT_DAMAGED_ERROR},
        {"reader version 515", with_header([](auto& h) { h.reader_version = 515; }), PROJECT_NEWER_VERSION_ERROR},
        {"source language 9", with_header([](auto& h) { h.source_language = 9; }), PROJECT_LANGUAGE_ERROR},
        {"target language 300", with_header([](auto& h) { h.target_language = 300; }), PROJECT_LANGUAGE_ERROR},
        {"layout 0x1ff", with_header([](auto& h) { h.layout = 0x01FF; }), PROJECT_DAMAGED_ERROR},
        {"layout 0x203", with_header([](auto& h) { h.layout = 0x0203; }), PROJECT_DAMAGED_ERROR},
        {"cut in the header", valid.substr(0, 20), PROJECT_DAMAGED_ERROR},
        {"cut before the end marker", valid.substr(0, valid.size() - 4), PROJECT_DAMAGED_ERROR},
        {"wrong end marker", valid.substr(0, valid.size() - 4) + "QNTX", PROJECT_DAMAGED_ERROR},
        {"child of node kind 3", bad_child, PROJECT_DAMAGED_ERROR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(load_bytes(c.bytes, error));
        EXPECT_EQ(error, c.message);
    }

    std::string error;
    EXPECT_FALSE(CProjectFile::load(dir / "missing.qpr", error));
    EXPECT_EQ(error, "找不到文件“" + (dir / "missing.qpr").string() + "”");
    EXPECT_FALSE(CProjectFile::load(dir.path(), error));
    EXPECT_EQ(error, "这是文件夹，不是文件：“" + dir.path().string() + "”");
    // Opening a pipe for reading normally waits until somebody writes, so load has to refuse it by
    // its type or it could hang.
    const testing::CNamedPipe pipe(dir / "pipe.qpr");
    EXPECT_FALSE(CProjectFile::load(pipe.path(), error));
    EXPECT_EQ(error, "不是普通文件：“" + pipe.path().string() + "”");
    EXPECT_FALSE(pipe.released_a_reader());
    // Zero is accepted for both: a reader version of 0 is not newer, and language 0 means that no
    // language is set.
    EXPECT_TRUE(load_bytes(with_header([](auto& h) { h.reader_version = 0; }), error)) << error;
    EXPECT_TRUE(load_bytes(with_header([](auto& h) { h.source_language = 0; }), error)) << error;
}

TEST_F(ProjectFileTest, EveryTruncationIsRefusedAsDamaged) {
    auto project = make_full_project();
    const std::string bytes = testing::project_bytes(*project);
    // Starts at 4 because a shorter piece has no complete magic and gives the other message.
    // Stopping before the full size leaves out the one length that is valid.
    for (std::size_t length = 4; length < bytes.size(); ++length) {
        std::string error;
        EXPECT_FALSE(load_bytes(bytes.substr(0, length), error)) << length;
        EXPECT_EQ(error, PROJECT_DAMAGED_ERROR) << length;
    }
}

TEST_F(ProjectFileTest, GroupBindingKeepsTheFirstValueOfAKey) {
    testing::PROJECT_HEADER header;
    // Blanks around the sign and the carriage return are trimmed, lines without a key or an equals
    // sign are skipped, and the second group_name is ignored.
    const std::string binding =
        "group_name = first\r\ngroup_name=second\nno equals sign\n=empty key\nserver_name=\nserver_address=a.b:1";
    std::string error;
    auto loaded = load_bytes(
        testing::project_prologue(header, binding) + testing::folder_head(u"", 0) + testing::project_epilogue(),
        error);
    ASSERT_TRUE(loaded) << error;
    EXPECT_EQ(loaded->group_name, "first");
    EXPECT_EQ(loaded->server_name, "");
    EXPECT_EQ(loaded->server_address, "a.b:1");

    const std::string saved = testing::project_bytes(*loaded);
    // Saving writes the fields in its own order and omits server_name because it is empty.
    const std::string written = "server_address=a.b:1\ngroup_name=first";
    std::string expected_field;
    // Searching with the length in front proves that the field ends there, so leftover lines after
    // the group name would be noticed.
    append_sized_bytes(expected_field, written);
    EXPECT_NE(saved.find(expected_field), std::string::npos);
}

TEST_F(ProjectFileTest, SaveAsKindChangesTheFileOnly) {
    auto project = new_project_file(PROJECT_PROOFREADING, 2, 1);
    auto data_file = make_data_file(u"a.txt", {"One.", "Two."});
    data_file->records[0].flags = RECORD_LOCKED | 0x1;
    data_file->revisions = std::make_unique<REVISION_MAP>();
    project->root.add_child(std::move(data_file));
    // Fetched through the tree, as data_file is null after the move.
    const auto& records = static_cast<const CDataFile&>(*project->root.children[0]).records;

    const std::string same = testing::write_to_bytes(
        [&](std::FILE* stream) { return project->save_as_kind(stream, PROJECT_PROOFREADING); });
    EXPECT_EQ(same, testing::project_bytes(*project));

    const std::string translation = testing::write_to_bytes([&](std::FILE* stream) {
        // The flag has to be off before the call and again after it, or later ordinary saves would
        // be written as if for the other kind.
        EXPECT_FALSE(project->save_as_other_kind);
        return project->save_as_kind(stream, PROJECT_TRANSLATION);
    });
    EXPECT_EQ(translation.substr(0, 4), "QTPF");
    EXPECT_EQ(project->kind, PROJECT_PROOFREADING);
    EXPECT_FALSE(project->save_as_other_kind);
    // The lock is left out of the written bytes only. The open project keeps its flags and its
    // kind.
    EXPECT_EQ(records[0].flags, RECORD_LOCKED | 0x1);

    std::string error;
    auto as_translation = load_bytes(translation, error);
    ASSERT_TRUE(as_translation) << error;
    const auto& written = static_cast<const CDataFile&>(*as_translation->root.children[0]);
    // RECORD_LOCKED is gone and 0x1 is kept. The revisions, which belong to the proofreading
    // project, are not written either.
    EXPECT_EQ(written.records[0].flags, 0x1u);
    EXPECT_FALSE(written.revisions);

    auto as_proofreading = load_bytes(same, error);
    ASSERT_TRUE(as_proofreading) << error;
    EXPECT_EQ(static_cast<const CDataFile&>(*as_proofreading->root.children[0]).records[0].flags,
              RECORD_LOCKED | 0x1);
}

TEST_F(ProjectFileTest, CustomLanguagesKeepOtherExtensionMembers) {
    auto project = new_project_file(PROJECT_TRANSLATION, 2, 1);
    // A number is not a language code, so src_lang is read as empty here and later replaced by the
    // string.
    project->extension_text = R"({"keep":"me","src_lang":3})";
    project->read_custom_languages();
    EXPECT_EQ(project->custom_source_language, "");

    project->custom_source_language = "en";
    project->custom_target_language = "zh";
    EXPECT_TRUE(project->store_custom_languages());
    EXPECT_TRUE(project->modified);
    EXPECT_EQ(project->extension_text, R"({"keep":"me","src_lang":"en","tar_lang":"zh"})");

    project->modified = false;
    // Nothing differs this time, so the call returns false and must not mark the project as
    // modified.
    EXPECT_FALSE(project->store_custom_languages());
    EXPECT_FALSE(project->modified);

    // The codes still hold "en" and "zh" from above, so this also shows that unreadable text
    // clears them and does not leave old values standing.
    project->extension_text = "not json";
    project->read_custom_languages();
    EXPECT_EQ(project->custom_source_language, "");
    EXPECT_EQ(project->custom_target_language, "");
}

TEST_F(ProjectFileTest, MissingAndDamagedReferencesStayListedWithoutObject) {
    const auto damaged = store("damaged.qpm", "QTTM\x00\x02garbage");
    auto project = new_project_file(PROJECT_TRANSLATION, 2, 1);
    const std::u16string damaged_path = utf8_view_to_wide(damaged.string());
    project->memories.push_back({u"/nowhere/a.qpm", u"/nowhere/a.qpm", nullptr});
    project->memories.push_back({damaged_path, damaged_path, nullptr});
    // The explicit length keeps the zero character inside the path, and a lone surrogate has no
    // UTF-8 form. Neither can name a file, and both still have to be written back unchanged.
    project->term_bases.push_back({std::u16string(u"bad\0path", 8), std::u16string(1, char16_t(0xD800)), nullptr});
    const std::filesystem::path pipe = dir / "pipe";
    // A reference that names a pipe must be given up without waiting for a writer, or opening the
    // project would hang.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::u16string pipe_path = utf8_view_to_wide(pipe.string());
    project->reference_projects.push_back({pipe_path, pipe_path, nullptr});
    const std::string bytes = testing::project_bytes(*project);

    std::string error;
    auto loaded = load_bytes(bytes, error);
    ASSERT_TRUE(loaded) << error;
    ASSERT_EQ(loaded->memories.size(), 2u);
    EXPECT_FALSE(loaded->memories[0].object);
    EXPECT_FALSE(loaded->memories[1].object);
    ASSERT_EQ(loaded->term_bases.size(), 1u);
    EXPECT_FALSE(loaded->term_bases[0].object);
    ASSERT_EQ(loaded->reference_projects.size(), 1u);
    EXPECT_FALSE(loaded->reference_projects[0].object);
    EXPECT_EQ(testing::project_bytes(*loaded), bytes);
}

std::string memory_file_bytes(std::uint16_t source_language, std::uint16_t target_language) {
    CDynamicTMDatabase memory;
    memory.add_record(0, "Good morning.", "早上好。", "");
    CDynamicTMDatabase exported;
    memory.export_to(exported);
    // The languages are set on the exported copy, because that is the object whose bytes are
    // written.
    exported.source_language = source_language;
    exported.target_language = target_language;
    return testing::write_to_bytes([&](std::FILE* stream) { return exported.write(stream); });
}

TEST_F(ProjectFileTest, ReferencedMemoryIsFoundThroughTheProgramRelativePath) {
    const auto memory_path = store("memory.qpm", memory_file_bytes(1, 2));
    // Works on the text of the paths alone and gives an empty result when no relative path exists,
    // hence the check that follows.
    const std::filesystem::path relative = memory_path.lexically_relative(platform::program_folder());
    ASSERT_FALSE(relative.empty());
    // Paths below the program folder are marked with "./", while those outside it already begin
    // with "..".
    const std::string expected = relative.string().starts_with("..") ? relative.string() : "./" + relative.string();
    EXPECT_EQ(program_relative_path(utf8_view_to_wide(memory_path.string())), utf8_view_to_wide(expected));

    auto project = new_project_file(PROJECT_TRANSLATION, 2, 1);
    // The absolute path leads nowhere, so the memory can only be opened through the relative one.
    project->memories.push_back({u"/moved/away/memory.qpm", utf8_view_to_wide(relative.string()), nullptr});
    std::string error;
    auto loaded = load_bytes(testing::project_bytes(*project), error);
    ASSERT_TRUE(loaded) << error;
    ASSERT_TRUE(loaded->memories[0].object);
    // The memory runs from Chinese to English; the English-to-Chinese project turns it round.
    EXPECT_EQ(loaded->memories[0].object->database().source_language, 2);
    EXPECT_EQ(loaded->memories[0].object->database().target_language, 1);
}

TEST_F(ProjectFileTest, ReferenceProjectOpensReadOnlyInPlace) {
    auto other = make_full_project();
    const auto other_path = store("other.qpr", testing::project_bytes(*other));
    // An alignment project is of the wrong kind to serve as a reference, even though its tree is
    // empty.
    auto alignment = new_project_file(PROJECT_ALIGNMENT, 2, 1);
    const auto alignment_path = store("alignment.qpr", testing::project_bytes(*alignment));

    auto project = new_project_file(PROJECT_TRANSLATION, 2, 1);
    for (const auto& path : {other_path, alignment_path}) {
        const std::u16string wide = utf8_view_to_wide(path.string());
        project->reference_projects.push_back({wide, wide, nullptr});
    }
    std::string error;
    auto loaded = load_bytes(testing::project_bytes(*project), error);
    ASSERT_TRUE(loaded) << error;
    // The full project holds an alignment file in its tree, which a reference cannot read.
    EXPECT_FALSE(loaded->reference_projects[0].object);
    EXPECT_FALSE(loaded->reference_projects[1].object);

    // Removes the alignment file, which was added last, so that only the folder with the data file
    // remains. The same reference then opens.
    other->root.children.pop_back();
    testing::write_file_bytes(other_path, testing::project_bytes(*other));
    loaded = load_bytes(testing::project_bytes(*project), error);
    ASSERT_TRUE(loaded) << error;
    ASSERT_TRUE(loaded->reference_projects[0].object);
    EXPECT_EQ(loaded->reference_projects[0].object->root.folders.size(), 1u);
}

TEST_F(ProjectFileTest, TermLookupSearchesTheProjectDictionaryThenTheLoadedReferences) {
    // The reference is a project without terms. It shows that dictionaries of projects are listed
    // even when empty, unlike term bases.
    const auto reference_path = store("reference.qpr", testing::project_bytes(*new_project_file(PROJECT_TRANSLATION, 2, 1)));
    CDynamicDictionaryDatabase no_terms;
    const auto empty_path = store("empty.qpd", testing::write_to_bytes([&](std::FILE* stream) { return no_terms.write(stream); }));

    auto project = new_project_file(PROJECT_TRANSLATION, 2, 1);
    project->reference_projects.push_back({u"gone.qpr", u"gone.qpr", nullptr});
    // Objects are set directly, without loading the project, so loaded, failed and missing
    // references can be mixed in one list.
    project->reference_projects.push_back({u"reference.qpr", u"reference.qpr", std::make_unique<CReferenceProjectFile>(reference_path)});
    project->term_bases.push_back({u"gone.qpd", u"gone.qpd", nullptr});
    project->term_bases.push_back({u"missing.qpd", u"missing.qpd", std::make_unique<CUserDictionaryDatabase>(dir / "missing.qpd")});
    project->term_bases.push_back({u"empty.qpd", u"empty.qpd", std::make_unique<CUserDictionaryDatabase>(empty_path)});
    ASSERT_TRUE(project->reference_projects[1].object->is_loaded());
    // Makes sure that the empty term base did load, so that it is left out for having no entries
    // and not for a failure.
    ASSERT_TRUE(project->term_bases[2].object->is_loaded());

    // References that did not load and term bases without entries give no terms.
    const DICTIONARY_SNAPSHOT dictionary = project->dictionary.snapshot();
    EXPECT_EQ(term_lookup_dictionaries(*project, dictionary.get()),
              (std::vector<const CDictionaryDatabase*>{dictionary.get(), &project->reference_projects[1].object->dictionary}));
}

TEST_F(ProjectFileTest, DeeplyNestedFoldersAreRefused) {
    // Writes a chain of folders that announce one child each, closed by an empty one. Depth counts
    // the levels below the root, so the chain has depth + 1 folders in total.
    const auto nested = [](int depth) {
        std::string tree;
        for (int level = 0; level < depth; ++level)
            tree += testing::folder_head(u"", 1);
        tree += testing::folder_head(u"", 0);
        return testing::project_prologue({}) + tree + testing::project_epilogue();
    };
    std::string error;
    // The limit itself is allowed, and one level more is treated as damage.
    EXPECT_TRUE(load_bytes(nested(CFolder::max_depth), error)) << error;
    EXPECT_FALSE(load_bytes(nested(CFolder::max_depth + 1), error));
    EXPECT_EQ(error, PROJECT_DAMAGED_ERROR);
}

TEST_F(ProjectFileTest, UpdateFileMemoriesStoresCommittedPairs) {
    auto project = new_project_file(PROJECT_TRANSLATION, 2, 1);
    auto data_file = make_data_file(u"a.txt", {"One.", "Two."});
    data_file->records[1].target = "二。";
    // Taken before the move. The tree then owns the file, so the pointer stays good while the
    // project lives.
    CDataFile* file = data_file.get();
    project->root.add_child(std::move(data_file));
    // Unit 1 has no target, and -1 and 7 name no unit, so these three are passed over. Only unit 2
    // is stored, with its id as the key.
    project->update_file_memories({{file, {1, -1, 2, 7}}});
    ASSERT_EQ(file->memory.records.size(), 1u);
    EXPECT_EQ(file->memory.records[0].key, 2u);
}

TEST_F(ProjectFileTest, KilledWriterLeavesTheOldOrTheNewProject) {
    const auto path = dir / "project.qpr";
    auto small = make_full_project();
    auto large = make_full_project();
    // The 2000 extra units make the large version take longer to write, so a kill is more likely
    // to fall inside a write.
    std::vector<std::string> units(2000, std::string(40, 'x'));
    large->root.add_child(make_data_file(u"large.txt", units));
    const std::string small_bytes = testing::project_bytes(*small);
    const std::string large_bytes = testing::project_bytes(*large);
    // An empty string means success. This first save also gives round 0 an old project to fall
    // back on.
    ASSERT_EQ(write_project_file(*small, path), "");

    // The fixed seed repeats the same delays from run to run, although where in a write the kill
    // lands still depends on the machine.
    std::mt19937 random(20261216);
    std::uniform_int_distribution<int> delay_us(0, 20000);
    for (int round = 0; round < 40; ++round) {
        int written[2];
        ASSERT_EQ(::pipe(written), 0);
        const pid_t writer = ::fork();
        ASSERT_GE(writer, 0);
        if (writer == 0) {
            // The child alternates the two versions, telling the parent after its first whole write,
            // until it is killed somewhere inside a write.
            ::close(written[0]);
            for (int i = 0;; ++i) {
                // Switching between two versions of different size means that a mixture or a cut
                // file equals neither of them.
                write_project_file(i % 2 == 0 ? *large : *small, path);
                if (i == 0 && ::write(written[1], "w", 1) != 1)
                    ::_exit(1);
            }
        }
        ::close(written[1]);
        // The read waits for the first complete write. The parent has closed its own writing end,
        // so if the child dies early the read returns 0 and the test fails instead of waiting
        // forever.
        char signal_byte = 0;
        ASSERT_EQ(::read(written[0], &signal_byte, 1), 1);
        ::close(written[0]);
        ::usleep(static_cast<useconds_t>(delay_us(random)));
        ::kill(writer, SIGKILL);
        ::waitpid(writer, nullptr, 0);

        // The writer has been waited for by now, so nothing changes the file between loading it
        // and reading its bytes.
        std::string error;
        ASSERT_TRUE(CProjectFile::load(path, error)) << "round " << round << ": " << error;
        const std::string bytes = testing::read_file_bytes(path);
        ASSERT_TRUE(bytes == small_bytes || bytes == large_bytes) << "round " << round;
    }
}

TEST(SplitServerAddress, AcceptsHostsAndPortsInRange) {
    struct Case {
        std::string_view address;
        bool valid;
        std::string_view host;
        std::uint16_t port;
    };
    // Without a colon the port is 9001. After a colon it must consist of digits only and lie
    // between 1 and 65535. The twenty-digit number does not even fit into 64 bits and must be
    // refused, not wrapped round. Hosts with capitals or blanks are refused too.
    const Case cases[] = {
        {"group.example.org", true, "group.example.org", 9001},
        {"10.0.0.1:9100", true, "10.0.0.1", 9100},
        {"host:65535", true, "host", 65535},
        {"host:65536", false, "", 0},
        {"host:0", false, "", 0},
        {"host:", false, "", 0},
        {"host:99999999999999999999", false, "", 0},
        {"host:-1", false, "", 0},
        {"host:12a", false, "", 0},
        {":9001", false, "", 0},
        {"", false, "", 0},
        {"Host", false, "", 0},
        {"a b", false, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        std::string host;
        std::uint16_t port = 0;
        ASSERT_EQ(split_server_address(c.address, host, port), c.valid);
        // After a refusal the contents of host and port are not looked at, so callers have to go
        // by the result alone.
        if (!c.valid)
            continue;
        EXPECT_EQ(host, c.host);
        EXPECT_EQ(port, c.port);
    }
}

}  // namespace
}  // namespace qelt

namespace qelt {
namespace {

TEST(ProjectPaths, RelativeToAFolder) {
    struct Case {
        const char16_t* path;
        const char* folder;
        const char16_t* expected;
    };
    // One ".." is written for each folder to climb: leaving /opt/qelt for /opt/other takes one,
    // for /home two. A path that is already relative, an empty folder and a path equal to the
    // folder give the path back unchanged. A slash at the end of the folder makes no difference.
    const Case cases[] = {
        {u"/opt/qelt/data/memory.qpm", "/opt/qelt", u"./data/memory.qpm"},
        {u"/opt/qelt/memory.qpm", "/opt/qelt/", u"./memory.qpm"},
        {u"/opt/other/memory.qpm", "/opt/qelt", u"../other/memory.qpm"},
        {u"/home/ann/work/a.qpm", "/opt/qelt", u"../../home/ann/work/a.qpm"},
        {u"/opt/qelt/x/../data/m.qpm", "/opt/qelt", u"./data/m.qpm"},
        {u"relative/memory.qpm", "/opt/qelt", u"relative/memory.qpm"},
        {u"/opt/qelt/memory.qpm", "", u"/opt/qelt/memory.qpm"},
        {u"/opt/qelt", "/opt/qelt", u"/opt/qelt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(wide_to_utf8(c.path) + " from " + c.folder);
        EXPECT_EQ(relative_path_from_folder(c.path, c.folder), c.expected);
    }
}

TEST(ProjectPaths, CanonicalFormDropsDotParts) {
    struct Case {
        const char* path;
        const char* expected;
    };
    // The root has no parent, so ".." directly below it disappears. In "a/../../c.qpr" the first
    // ".." cancels "a" and the second has nothing left to cancel, so it stays. Upper and lower
    // case are kept.
    const Case cases[] = {
        {"/work/a/../b/c.qpr", "/work/b/c.qpr"},
        {"/work/./b/c.qpr", "/work/b/c.qpr"},
        {"/work//b/c.qpr", "/work/b/c.qpr"},
        {"/../c.qpr", "/c.qpr"},
        {"a/../../c.qpr", "../c.qpr"},
        {"/Work/B.qpr", "/Work/B.qpr"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(canonicalize_path(c.path).string(), c.expected);
    }
}

}  // namespace
}  // namespace qelt
