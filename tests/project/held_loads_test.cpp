// The loaders of referenced memories, term bases and projects, held at a gate while they read
// the image's fields, as the settings sheet's task runs them: the task's bar stands inside the
// read, a stop ends the load unloaded, and a load let through is the same as one without a task.

#include <gtest/gtest.h>

#include "project/dictionary_database.h"
#include "project/image_io.h"
#include "project/project_test_support.h"
#include "project/reference_project.h"
#include "project/test_format_processor.h"
#include "project/tm_database.h"
#include "testing/held_read.h"
#include "testing/temp_dir.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qelt {
namespace {

constexpr std::size_t held_load_items = 3 * image_items_per_step;

std::string held_load_memory_image() {
    CDynamicTMDatabase database;
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < held_load_items; ++i) texts.push_back("unit " + std::to_string(i));
    std::vector<CDynamicTMDatabase::TEXT_PAIR> pairs;
    for (const std::string& text : texts) pairs.emplace_back(text, text);
    database.add_pairs(std::move(pairs));
    return testing::write_to_bytes([&database](std::FILE* stream) { return database.write(stream); });
}

// A term base of one entry repeated: header, two words, then the entries.
std::string held_load_dictionary_image() {
    const std::string entry("\x00\x80\x01\x00\x03\x00\x02\x00\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00\x09\x00"
                            "\xE5\x86\xB0\xE6\xB7\x87\xE6\xB7\x8B\x01\x00n",
                            32);
    std::string image("DICT\x00\x02\x07\x00\x02\x00\x01\x00\x02\x00\x00\x00"
                      "cream\0ice\0",
                      26);
    const auto count = static_cast<std::uint32_t>(held_load_items);
    image.append(reinterpret_cast<const char*>(&count), sizeof count);
    for (std::size_t i = 0; i < held_load_items; ++i) image += entry;
    return image;
}

std::string held_load_project_image() {
    std::vector<std::string> units;
    for (std::size_t i = 0; i < held_load_items; ++i) units.push_back("Unit " + std::to_string(i) + ".");
    return testing::project_prologue({}) + testing::folder_head(u"root", 1) + testing::data_file_entry(u"d", units) +
           testing::project_epilogue();
}

struct HELD_LOAD_CASE {
    const char* name;
    const char* file_name;
    std::function<std::string()> image;
    // Loads the file with the step and says how many items it holds; none when it did not load.
    std::function<std::optional<std::size_t>(const std::filesystem::path&, const READ_STEP&)> load;
};

template <typename Object, typename Count>
auto held_loader(Count count) {
    return [count](const std::filesystem::path& file, const READ_STEP& step) -> std::optional<std::size_t> {
        const Object object(file, step);
        if (!object.is_loaded()) return std::nullopt;
        return count(object);
    };
}

const std::vector<HELD_LOAD_CASE>& held_load_cases() {
    static const std::vector<HELD_LOAD_CASE> cases = {
        {"memory", "memory.qpm", held_load_memory_image,
         held_loader<CTranslationMemoryDatabase>(
             [](const CTranslationMemoryDatabase& memory) { return memory.database().records.size(); })},
        {"term base", "terms.qpd", held_load_dictionary_image,
         held_loader<CUserDictionaryDatabase>(
             [](const CUserDictionaryDatabase& terms) { return terms.database().entries.size(); })},
        {"project", "reference.qpr", held_load_project_image,
         held_loader<CReferenceProjectFile>([](const CReferenceProjectFile& project) {
             return project.root.data_files.empty() ? 0 : project.root.data_files[0].records.size();
         })},
    };
    return cases;
}

// Held where the image's fields are read: the second half of the bar, before its end.
bool held_in_the_fields(std::uint64_t done, std::uint64_t total) {
    return done > total / 2 && done < total;
}

TEST(HeldLoads, AStoppedLoadEndsUnloadedWithTheBarInsideTheFile) {
    testing::register_test_format_processors();
    for (const HELD_LOAD_CASE& c : held_load_cases()) {
        SCOPED_TRACE(c.name);
        testing::TempDir dir;
        const std::filesystem::path file = dir / c.file_name;
        testing::write_file_bytes(file, c.image());
        std::optional<std::size_t> loaded = 0;
        testing::CHeldRead read([&](const READ_STEP& step) { loaded = c.load(file, step); }, held_in_the_fields);
        ASSERT_TRUE(read.wait_held());
        const std::uint64_t size = std::filesystem::file_size(file);
        EXPECT_EQ(read.progress().total(), 2 * size);
        EXPECT_GT(read.progress().position(), size);
        EXPECT_LT(read.progress().position(), 2 * size);
        read.stop();
        EXPECT_EQ(loaded, std::nullopt);
    }
}

TEST(HeldLoads, ALoadLetThroughIsTheLoadWithoutATaskAndFillsTheBar) {
    testing::register_test_format_processors();
    for (const HELD_LOAD_CASE& c : held_load_cases()) {
        SCOPED_TRACE(c.name);
        testing::TempDir dir;
        const std::filesystem::path file = dir / c.file_name;
        testing::write_file_bytes(file, c.image());
        std::optional<std::size_t> loaded;
        testing::CHeldRead read([&](const READ_STEP& step) { loaded = c.load(file, step); }, held_in_the_fields);
        ASSERT_TRUE(read.wait_held());
        read.finish();
        EXPECT_EQ(loaded, held_load_items);
        EXPECT_EQ(loaded, c.load(file, {}));
        EXPECT_EQ(read.progress().position(), read.progress().total());
        EXPECT_EQ(read.progress().total(), 2 * std::filesystem::file_size(file));
    }
}

// The copy of the file is where a big file on a slow disk spends its time: a stop asked for
// there ends the load before anything is read.
TEST(HeldLoads, AStopDuringTheCopyReadsNothing) {
    testing::TempDir dir;
    const std::filesystem::path file = dir / "memory.qpm";
    testing::write_file_bytes(file, held_load_memory_image());
    std::vector<std::uint64_t> steps;
    const CTranslationMemoryDatabase memory(file, [&steps](std::uint64_t done, std::uint64_t total) {
        steps.push_back(done);
        return done < total / 2;
    });
    EXPECT_FALSE(memory.is_loaded());
    EXPECT_EQ(steps, std::vector<std::uint64_t>{std::filesystem::file_size(file)});
}

}  // namespace
}  // namespace qelt
