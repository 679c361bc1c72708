#include "app/startup_objects.h"

#include "project/file_format_processor.h"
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
        EXPECT_EQ(objects.settings().get_value("account"), std::nullopt);
        EXPECT_FALSE(objects.settings().is_dirty());
        EXPECT_FALSE(text_classifier().loaded());
        EXPECT_EQ(detect_text_encoding("\xFF\xFE\x41\x00", 4), ENCODING_UTF16LE);
        EXPECT_NE(find_created_language_support(0), nullptr);
        EXPECT_NE(new_format_processor(FILE_FORMAT_DOCX, get_language_support(0)), nullptr);
    }
    EXPECT_EQ(startup_objects(), nullptr);
}

TEST(StartupObjects, ChangedSettingsAreWrittenAtTeardownAndReadByTheNextStart) {
    testing::TestHome home;
    testing::TempDir no_models;
    {
        CStartupObjects first({no_models.path()});
        first.settings().set_value("autosave_timer", "7");
    }
    CStartupObjects second({no_models.path()});
    EXPECT_EQ(second.settings().get_value("autosave_timer"), "7");
}

TEST(StartupObjects, LoadsTheShippedDetectionProfiles) {
    testing::TestHome home;
    CStartupObjects objects({std::filesystem::path(QELT_BIN_DIR) / "language"});
    EXPECT_TRUE(text_classifier().loaded());
    const std::string russian = "Файл не найден, проверьте путь к файлу и повторите попытку.";
    EXPECT_EQ(detect_language(russian.data(), russian.size()), 3);
}

}  // namespace
}  // namespace qelt::app
