/*
 * Starts and tears down CStartupObjects over a fresh test home and checks what the rest of the
 * program can reach in between. Construction publishes process-wide objects such as the settings,
 * the group server registry and the format processors, and reads the user's files; destruction
 * writes changed state back and withdraws the published pointers. The tests use inner scopes to
 * place that destruction before their last checks. The home must exist before the objects, because
 * the files are looked up in it.
 */
#include "app/startup_objects.h"

#include "base/user_data_folder.h"
#include "dictionary/reference_dictionary_manager.h"
#include "dictionary/regex_rules.h"
#include "formats/text/txt_format_processor.h"
#include "project/data_file.h"
#include "project/file_format_processor.h"
#include "project/project_file.h"
#include "search/search_history.h"
#include "server/group_registry.h"
#include "testing/temp_dir.h"
#include "testing/test_home.h"
#include "text/language_support.h"
#include "text/text_classifier.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace qelt::app {
namespace {

TEST(StartupObjects, StartWithAnEmptyHomeAndNoModelFiles) {
    testing::TestHome home;
    testing::TempDir no_models;
    {
        CStartupObjects objects({no_models.path()});
        EXPECT_EQ(startup_objects(), &objects);
        EXPECT_EQ(program_settings(), &objects.settings());
        EXPECT_EQ(objects.settings().get_value("account"), std::nullopt);
        EXPECT_FALSE(objects.settings().is_dirty());
        EXPECT_FALSE(text_classifier().loaded());
        // FF FE is the UTF-16 little-endian byte order mark, so the encoding is found although no
        // detection profiles are loaded. The length is passed because the text contains a zero
        // byte.
        EXPECT_EQ(detect_text_encoding("\xFF\xFE\x41\x00", 4), ENCODING_UTF16LE);
        EXPECT_NE(find_created_language_support(0), nullptr);
        EXPECT_NE(new_format_processor(FILE_FORMAT_DOCX, get_language_support(0)), nullptr);
        EXPECT_NE(new_format_processor(FILE_FORMAT_TEXT, get_language_support(0)), nullptr);
        EXPECT_NE(new_format_processor(FILE_FORMAT_XLSX, get_language_support(0)), nullptr);
        EXPECT_NE(new_format_processor(FILE_FORMAT_PPTX, get_language_support(0)), nullptr);
    }
    // The scope above has ended, so the global accessors must be back to null instead of pointing
    // at destroyed objects.
    EXPECT_EQ(startup_objects(), nullptr);
    EXPECT_EQ(program_settings(), nullptr);
}

TEST(StartupObjects, ProjectsHaveAGroupClientWhileTheObjectsLive) {
    testing::TestHome home;
    testing::TempDir no_models;
    {
        CStartupObjects objects({no_models.path()});
        EXPECT_NE(server::group_server_registry(), nullptr);
        // The project gets its group client while it is constructed, from the registry the startup
        // objects hold. The project made after the scope shows the other side: without a registry,
        // group_client stays null.
        CProjectFile project;
        ASSERT_NE(project.group_client, nullptr);
        EXPECT_FALSE(project.is_group_connected());
        // Nobody is signed in to the account server, so no group server's address is known.
        project.server_name = "team";
        EXPECT_EQ(project.group_client->connect(), "协同服务器地址未知。");
    }
    EXPECT_EQ(server::group_server_registry(), nullptr);
    EXPECT_EQ(CProjectFile().group_client, nullptr);
}

TEST(StartupObjects, ChangedSettingsAreWrittenAtTeardownAndReadByTheNextStart) {
    testing::TestHome home;
    testing::TempDir no_models;
    {
        CStartupObjects first({no_models.path()});
        // Nothing is saved explicitly here; the destructor at the end of the scope writes the
        // changed setting, and the second start in the same home reads it.
        first.settings().set_value("autosave_timer", "7");
    }
    CStartupObjects second({no_models.path()});
    EXPECT_EQ(second.settings().get_value("autosave_timer"), "7");
}

TEST(StartupObjects, FrequentSearchesAreReadAtStartAndWrittenAtTeardown) {
    testing::TestHome home;
    testing::TempDir no_models;
    // The history is process-wide and outlives the startup objects, so this reference stays usable
    // across both starts.
    SEARCH_HISTORY& history = search_history();
    {
        CStartupObjects first({no_models.path()});
        EXPECT_TRUE(history.lists[SEARCH_TARGET_FREQUENT].empty());
        history.lists[SEARCH_TARGET_FREQUENT].push_back({SEARCH_REGEX, u"", u"colou?r", u"", u"color"});
        // The entry was pushed straight into the list, so the change flag has to be set by hand
        // for the teardown to write it.
        history.changed[SEARCH_TARGET_FREQUENT] = true;
    }
    // Emptying the list and its flag makes sure that the entry found after the second start came
    // from the file and not from memory.
    history.lists[SEARCH_TARGET_FREQUENT].clear();
    history.changed[SEARCH_TARGET_FREQUENT] = false;
    CStartupObjects second({no_models.path()});
    ASSERT_EQ(history.lists[SEARCH_TARGET_FREQUENT].size(), 1u);
    EXPECT_EQ(history.lists[SEARCH_TARGET_FREQUENT][0].target_pattern, u"colou?r");
    // Leaves the shared list empty for tests that run later in this process, such as a repeat of
    // this one, which expects it empty at the start.
    history.lists[SEARCH_TARGET_FREQUENT].clear();
}

TEST(StartupObjects, LoadsTheShippedDetectionProfiles) {
    testing::TestHome home;
    CStartupObjects objects({testing::bin_dir() / "language"});
    EXPECT_TRUE(text_classifier().loaded());
    const std::string russian = "Файл не найден, проверьте путь к файлу и повторите попытку.";
    EXPECT_EQ(detect_language(russian.data(), russian.size()), 3);
}

TEST(StartupObjects, AProjectHoldingAPlainTextFileSavesAndReopens) {
    testing::TestHome home;
    testing::TempDir folder;
    CStartupObjects objects({folder.path()});
    auto project = new_project_file(PROJECT_TRANSLATION, 2, 1);
    // The processor fills the records while it is still held here; only then does the file take
    // ownership of it. The id map is rebuilt after that, once the records are in place.
    std::unique_ptr<CFileFormatProcessor> processor = new_format_processor(FILE_FORMAT_TEXT, project->source_language_support);
    ASSERT_NE(processor, nullptr);
    std::uint32_t options = IMPORT_BY_PARAGRAPH;
    ASSERT_EQ(processor->open_clipboard(u"It rains. It pours.\r\n  Next line.\n", options), "");
    auto file = std::make_unique<CDataFile>(u"clipboard.txt");
    processor->get_segments(file->records);
    file->set_processor(std::move(processor));
    file->rebuild_id_map();
    file->records[1].target = "Ligne suivante.";
    // The cast is unchecked because the processor was made for FILE_FORMAT_TEXT above. Its text,
    // paragraphs and records are copied now, since file is moved into the project and its pointer
    // is null afterwards.
    const auto* opened = static_cast<const CTxtFormatProcessor*>(file->processor.get());
    const std::string text = opened->text;
    const std::vector<TEXT_PARAGRAPH> paragraphs = opened->paragraphs;
    const std::vector<CTranslationRecord> records = file->records;
    ASSERT_TRUE(project->root.add_child(std::move(file)));
    ASSERT_EQ(write_project_file(*project, folder / "project.qpr"), "");

    std::string error;
    std::unique_ptr<CProjectFile> reopened = CProjectFile::load(folder / "project.qpr", error);
    ASSERT_NE(reopened, nullptr) << error;
    ASSERT_EQ(reopened->root.children.size(), 1u);
    // After loading, the types are what is being tested, so checked casts are used and a wrong
    // class shows up as null.
    const auto* data_file = dynamic_cast<const CDataFile*>(reopened->root.children[0].get());
    ASSERT_NE(data_file, nullptr);
    EXPECT_EQ(data_file->records, records);
    const auto* restored = dynamic_cast<const CTxtFormatProcessor*>(data_file->processor.get());
    ASSERT_NE(restored, nullptr);
    // The owner must be the reopened data file, so the link from processor to file is made anew on
    // loading. The options also carry the clipboard flag, which the caller did not put in the
    // value it passed.
    EXPECT_EQ(restored->owner, data_file);
    EXPECT_EQ(restored->options, IMPORT_BY_PARAGRAPH | IMPORT_FROM_CLIPBOARD);
    EXPECT_EQ(restored->text, text);
    EXPECT_EQ(restored->paragraphs, paragraphs);
    // Import by paragraph makes "It rains. It pours." unit 0, so the second line is unit 1,
    // without its indent and line end.
    EXPECT_EQ(restored->get_unit_text(1), "Next line.");
}

}  // namespace
}  // namespace qelt::app

namespace qelt::app {
namespace {

TEST(StartupObjects, TheUsersRuleAndReferenceDictionariesAreReadAtStart) {
    testing::TestHome home;
    testing::TempDir no_models;
    const std::filesystem::path user_folder = get_user_data_folder();
    {
        // The rule table and the dictionary manager are local to this scope and serve just to
        // write regex.dic and dictionary.cfg. What is checked later comes from the global tables
        // that the start fills from those files.
        CRegexRuleTable rules;
        CRegexRuleTable::CRuleRecord rule;
        rule.pattern = u"[0-9]+";
        rule.target = u"$&";
        append_rule(rules.general_list(), rule);
        ASSERT_TRUE(rules.save(user_folder / "regex.dic"));
        CReferenceDictionaryManager lists;
        lists.set_reference_dictionaries(2, {{REFERENCE_DICTIONARY_STARDICT, 2, 0, u"词典", "/dict.bz2"}}, true);
        ASSERT_EQ(lists.save_config(user_folder / "dictionary.cfg"), "");
    }
    const CStartupObjects objects({no_models.path()});
    ASSERT_EQ(regex_rule_table().general_list().size(), 1u);
    EXPECT_EQ(regex_rule_table().general_list()[0].pattern, u"[0-9]+");
    const auto configured = reference_dictionary_manager().configured_lists();
    ASSERT_EQ(configured.size(), 1u);
    // The outer key, 2, is the language the dictionary was set for; at(0) is the first entry of
    // its list.
    EXPECT_EQ(configured.at(2).at(0).location, "/dict.bz2");
}

}  // namespace
}  // namespace qelt::app
