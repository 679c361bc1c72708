/*
 * Exercises CReferenceDictionaryManager with a real config file in a temporary folder and a fake
 * online source. The config_* helpers build the file format piece by piece, so loading and saving
 * are checked against bytes made without the manager. The remaining tests follow a list from
 * load_config or set_reference_dictionaries, through prepare_reference_dictionaries, which joins
 * it with what the source offers, to prepared_dictionaries. Dictionaries are compared by shared
 * pointer as well as by location, because the manager must hand out the source's own objects. The
 * last two tests use threads to check what happens while the source is being asked.
 */
#include "dictionary/reference_dictionary_manager.h"

#include <gtest/gtest.h>

#include "base/binary_io.h"
#include "testing/temp_dir.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <sys/resource.h>
#include <thread>

namespace qelt {
namespace {

constexpr std::uint16_t manager_english = 2;

// The target mask stays 0, which is also what an entry read from a config file carries. Tests that
// need a mask set it on the result.
REFERENCE_DICTIONARY_INFO describe(std::uint16_t flags, std::u16string name, std::string location,
                                   std::uint16_t language = manager_english) {
    return {flags, language, 0, std::move(name), std::move(location)};
}

// An entry is the flags, the name as a wide string and the location as sized bytes. The target
// mask has no place in it.
std::string config_entry(std::uint16_t flags, std::u16string_view name, std::string_view location) {
    std::string bytes;
    append_u16(bytes, flags);
    append_wide_string(bytes, name);
    append_sized_bytes(bytes, location);
    return bytes;
}

// The count is written as given, not derived from the entries, so the caller must keep the two in
// step.
std::string config_group(std::uint16_t language, std::uint16_t count, std::string_view entries) {
    std::string bytes;
    append_u16(bytes, language);
    append_u16(bytes, count);
    return bytes + std::string(entries);
}

// The group count is not checked against the body. That lets a test promise two groups and supply
// one and a half.
std::string config_file(std::uint16_t groups, std::string_view body) {
    std::string bytes = "DCFG";
    append_u16(bytes, groups);
    return bytes + std::string(body);
}

// Online dictionaries as a script would offer them, counting how often it was asked.
class CTestOnlineSource final : public IOnlineDictionarySource {
public:
    explicit CTestOnlineSource(std::vector<std::string> addresses) : addresses_(std::move(addresses)) {
        for (const std::string& address : addresses_) {
            // Each address byte becomes one UTF-16 unit, which gives a proper name only for ASCII
            // addresses such as "Y".
            REFERENCE_DICTIONARY_INFO info = describe(REFERENCE_DICTIONARY_ONLINE, u"online " + std::u16string(address.begin(), address.end()), address);
            info.target_mask = 3;
            dictionaries_.push_back(std::make_shared<CReferenceDictionary>(info));
        }
    }

    // A language other than English gets an empty list but still counts as a call. The hook runs
    // inside the call, so a test can act while the manager is waiting for its answer.
    REFERENCE_DICTIONARY_LIST load_online_dictionaries(std::uint16_t language) override {
        ++calls;
        if (while_loading) while_loading();
        return language == manager_english ? dictionaries_ : REFERENCE_DICTIONARY_LIST{};
    }

    // Positions follow the addresses given to the constructor: in the fixture 0 is Y and 1 is X.
    std::shared_ptr<CReferenceDictionary> dictionary(std::size_t at) const { return dictionaries_.at(at); }

    // Atomic because the test with several windows may reach the source from more than one thread.
    std::atomic<int> calls = 0;
    std::function<void()> while_loading;

private:
    std::vector<std::string> addresses_;
    REFERENCE_DICTIONARY_LIST dictionaries_;
};

std::vector<std::string> locations(const REFERENCE_DICTIONARY_LIST& list) {
    std::vector<std::string> out;
    for (const auto& dictionary : list) out.push_back(dictionary->location());
    return out;
}

class ReferenceDictionaryManagerTest : public ::testing::Test {
protected:
    std::filesystem::path config() const { return folder_ / "dictionary.cfg"; }

    // An ASSERT in here leaves only this helper, so the calling test goes on after a failure. The
    // source is attached last because it has to belong to the new manager.
    void configure(std::vector<REFERENCE_DICTIONARY_INFO> infos) {
        manager_->set_reference_dictionaries(manager_english, infos, true);
        // A fresh manager: configured lists alone, nothing prepared yet.
        ASSERT_EQ(manager_->save_config(config()), "");
        manager_ = std::make_unique<CReferenceDictionaryManager>();
        ASSERT_TRUE(manager_->load_config(config()));
        manager_->set_online_source(source_);
    }

    testing::TempDir folder_;
    // Y is offered before X, while the tests with a configured list put X first, so script order
    // and user order can be told apart.
    std::shared_ptr<CTestOnlineSource> source_ = std::make_shared<CTestOnlineSource>(std::vector<std::string>{"Y", "X"});
    std::unique_ptr<CReferenceDictionaryManager> manager_ = std::make_unique<CReferenceDictionaryManager>();
};

// Loading goes in stages. Without a whole header the earlier lists stay as they were. Once the
// header is read they are replaced by the groups that could be read whole, even if a later group
// is cut and the result is false.
TEST_F(ReferenceDictionaryManagerTest, ConfigFilesAreReadAsFarAsTheyAreWhole) {
    const std::string first = config_group(manager_english, 1, config_entry(1, u"S", "/s.bz2"));
    const std::string two =
        config_group(manager_english, 2, config_entry(2, u"X", "X") + config_entry(0x8001, u"", ""));
    const std::string chinese = config_group(1, 1, config_entry(2, u"\u8bcd", "Z"));
    using LISTS = CReferenceDictionaryManager::CONFIGURED_LISTS;
    // Language 7 occurs in none of the files, so finding it afterwards shows that the load left
    // the old lists alone.
    const LISTS before = {{7, {describe(1, u"old", "/old.bz2", 7)}}};
    const LISTS one = {{manager_english, {describe(1, u"S", "/s.bz2")}}};
    // Dropping the last byte of the Chinese group cuts its location "Z"; keeping three bytes
    // leaves its language and half its count. In both cases the English group before it survives.
    // When a language comes twice the later group replaces the earlier one, and a group without
    // entries leaves no key behind.
    struct Case {
        const char* name;
        std::string bytes;
        bool read;
        LISTS lists;
    } cases[] = {
        {"missing file", "", false, before},
        {"only the magic", "DCFG", false, before},
        {"five bytes", "DCFG\x01", false, before},
        {"foreign magic", config_file(0, "").replace(0, 4, "DCFX"), false, before},
        {"no groups", config_file(0, ""), true, {}},
        {"one group", config_file(1, first), true, one},
        {"bytes after the groups", config_file(1, first + "tail"), true, one},
        {"second group cut", config_file(2, first + chinese.substr(0, chinese.size() - 1)), false, one},
        {"cut in the group head", config_file(2, first + chinese.substr(0, 3)), false, one},
        {"same key twice",
         config_file(2, first + two),
         true,
         {{manager_english, {describe(2, u"X", "X"), describe(0x8001, u"", "")}}}},
        {"empty group", config_file(2, config_group(1, 0, "") + first), true, one},
        {"two languages",
         config_file(2, chinese + first),
         true,
         {{1, {describe(2, u"\u8bcd", "Z", 1)}}, {manager_english, {describe(1, u"S", "/s.bz2")}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CReferenceDictionaryManager manager;
        manager.set_reference_dictionaries(7, before.at(7), true);
        // The preceding case's file has to go first, or the missing-file case would read it. That
        // case is picked by name because writing an empty string would still create a file.
        std::filesystem::remove(config());
        if (std::string(c.name) != "missing file") testing::write_file_bytes(config(), c.bytes);
        EXPECT_EQ(manager.load_config(config()), c.read);
        EXPECT_EQ(manager.configured_lists(), c.lists);
    }
}

TEST_F(ReferenceDictionaryManagerTest, SavedListsReadBackWithoutTheirTargets) {
    // The bits 0x0130 beside the kind must survive the trip; the file is expected to hold 0x0132.
    REFERENCE_DICTIONARY_INFO online = describe(REFERENCE_DICTIONARY_ONLINE | 0x0130, u"\u7f51\u7edc", "https://x/?q=%s");
    online.target_mask = 3;
    manager_->set_reference_dictionaries(manager_english, {online, describe(0x8001, u"S", "/s\xe4\xb8\xad.bz2")}, true);
    manager_->set_reference_dictionaries(1, {describe(1, u"", "", 1)}, true);
    ASSERT_EQ(manager_->save_config(config()), "");
    // Groups are saved in rising language order: language 1 was set second but comes first in the
    // file.
    EXPECT_EQ(testing::read_file_bytes(config()),
              config_file(2, config_group(1, 1, config_entry(1, u"", "")) +
                                 config_group(manager_english, 2,
                                              config_entry(0x0132, u"\u7f51\u7edc", "https://x/?q=%s") +
                                                  config_entry(0x8001, u"S", "/s\xe4\xb8\xad.bz2"))));
    CReferenceDictionaryManager reader;
    ASSERT_TRUE(reader.load_config(config()));
    // The mask 3 of the online entry is the one thing the file does not hold, so the reader is
    // expected to have 0 there.
    auto expected = manager_->configured_lists();
    expected.at(manager_english).front().target_mask = 0;
    EXPECT_EQ(reader.configured_lists(), expected);
}

// Files may grow no further than `bytes` while it lives, as on a full disk (for root too).
class CFileSizeLimit {
public:
    explicit CFileSizeLimit(rlim_t bytes) {
        // By default SIGXFSZ ends the process. With the signal ignored, the write that passes the
        // limit fails with EFBIG instead, which the caller can report. The signal stays ignored
        // after the object is gone.
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &saved_);
        // Only the soft limit is lowered. Keeping the hard limit lets the destructor raise the
        // soft one again without privileges.
        const rlimit limit{bytes, saved_.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~CFileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved_); }

private:
    rlimit saved_{};
};

// A save cut short by a full disk leaves the file the user had, never a cut one.
TEST_F(ReferenceDictionaryManagerTest, AFailedSaveKeepsTheOldFile) {
    manager_->set_reference_dictionaries(manager_english, {describe(1, u"S", "/s.bz2")}, true);
    ASSERT_EQ(manager_->save_config(config()), "");
    const std::string saved = testing::read_file_bytes(config());
    // Two entries need more bytes than the one saved before, so the new file cannot fit into the
    // limit of saved.size() below.
    manager_->set_reference_dictionaries(manager_english, {describe(1, u"T", "/t.bz2"), describe(1, u"U", "/u.bz2")},
                                         true);
    {
        const CFileSizeLimit full_disk(saved.size());
        const std::string error = manager_->save_config(config());
        EXPECT_TRUE(error.starts_with("无法写入文件“")) << error;
        EXPECT_TRUE(error.ends_with(std::string("”：") + std::strerror(EFBIG))) << "the system's reason: " << error;
    }
    EXPECT_EQ(testing::read_file_bytes(config()), saved);
    // The folder listing shows that a failed save leaves no partly written file beside the old one
    // either.
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder_.path())) left.push_back(entry.path().filename());
    EXPECT_EQ(left, std::vector<std::string>{"dictionary.cfg"});
}

// Of the five configured entries two survive. X is found at the source and S is an archive, while
// W is not offered, kind 3 is not taken and the second X repeats a location. Y, offered but not
// configured, goes to the end.
TEST_F(ReferenceDictionaryManagerTest, UserOrderFirstThenOnlineDictionariesNeverConfigured) {
    configure({describe(2, u"X", "X"), describe(1, u"S", "/s.bz2"), describe(2, u"gone", "W"),
               describe(3, u"kind 3", "K"), describe(2, u"X again", "X")});
    manager_->prepare_reference_dictionaries(manager_english);
    const REFERENCE_DICTIONARY_LIST list = manager_->prepared_dictionaries(manager_english);
    EXPECT_EQ(locations(list), (std::vector<std::string>{"X", "/s.bz2", "Y"}));
    EXPECT_EQ(list[0], source_->dictionary(1));  // shared, not copied
    EXPECT_EQ(list[2], source_->dictionary(0));
    std::vector<REFERENCE_DICTIONARY_INFO> infos;
    EXPECT_EQ(manager_->copy_reference_dictionary_infos(manager_english, infos), 3u);
    // The config file gave a mask of 0, so the 3 comes from the source's object.
    EXPECT_EQ(infos[0].target_mask, 3);
    EXPECT_EQ(infos[1].name, u"S");
}

// The repeated call for English does not ask the source again, and language 1 asks once and gets
// nothing, which makes two calls.
TEST_F(ReferenceDictionaryManagerTest, WithoutAConfiguredListTheScriptOrderStands) {
    manager_->set_online_source(source_);
    manager_->prepare_reference_dictionaries(manager_english);
    manager_->prepare_reference_dictionaries(manager_english);
    EXPECT_EQ(locations(manager_->prepared_dictionaries(manager_english)), (std::vector<std::string>{"Y", "X"}));
    manager_->prepare_reference_dictionaries(1);
    EXPECT_TRUE(manager_->prepared_dictionaries(1).empty());
    EXPECT_EQ(source_->calls, 2);
}

TEST_F(ReferenceDictionaryManagerTest, TheDisabledBitFollowsTheDescriptionOnTheSharedObject) {
    configure({describe(2 | REFERENCE_DICTIONARY_DISABLED, u"X", "X")});
    manager_->prepare_reference_dictionaries(manager_english);
    EXPECT_EQ(source_->dictionary(1)->flags(), 2 | REFERENCE_DICTIONARY_DISABLED);
    EXPECT_EQ(source_->dictionary(0)->flags(), 2);
    // With false as the last argument the prepared list changes at once but the configured one
    // does not, so X is still disabled there at the end. The list is taken as given: Y is not
    // appended.
    manager_->set_reference_dictionaries(manager_english, {describe(2, u"X", "X"), describe(0x8001, u"S", "/s.bz2")},
                                         false);
    const REFERENCE_DICTIONARY_LIST list = manager_->prepared_dictionaries(manager_english);
    ASSERT_EQ(locations(list), (std::vector<std::string>{"X", "/s.bz2"}));
    EXPECT_EQ(list[0], source_->dictionary(1));
    EXPECT_EQ(source_->dictionary(1)->flags(), 2);
    EXPECT_EQ(list[1]->flags(), 0x8001);
    EXPECT_EQ(manager_->configured_lists().at(manager_english).front().flags, 2 | REFERENCE_DICTIONARY_DISABLED);
}

// An object is reused when its location is still listed and it has not failed to load. T was never
// opened and moves to the front as the same object; S failed in open() and gets a new one that can
// try again.
TEST_F(ReferenceDictionaryManagerTest, ALoadedArchiveIsKeptAndAFailedOneIsMadeAgain) {
    configure({describe(1, u"S", "/missing.bz2"), describe(1, u"T", "/other.bz2")});
    manager_->prepare_reference_dictionaries(manager_english);
    const REFERENCE_DICTIONARY_LIST before = manager_->prepared_dictionaries(manager_english);
    EXPECT_FALSE(before[0]->open());
    manager_->set_reference_dictionaries(manager_english,
                                         {describe(1, u"T", "/other.bz2"), describe(1, u"S", "/missing.bz2")}, true);
    const REFERENCE_DICTIONARY_LIST after = manager_->prepared_dictionaries(manager_english);
    EXPECT_EQ(after[0], before[1]);
    // The list in before still holds the failed object, so a new one cannot happen to get the same
    // address.
    EXPECT_NE(after[1], before[0]);
    EXPECT_FALSE(after[1]->is_load_failed());
}

TEST_F(ReferenceDictionaryManagerTest, TheOnlineSourceRunsWithoutTheLock) {
    manager_->set_online_source(source_);
    // If the manager held its lock during this call, the reader could not finish and join would
    // block, so a break here shows as a hanging test.
    source_->while_loading = [this] {
        // Another window reading a list while the script is fetched must not wait for it.
        std::thread reader([this] { manager_->prepared_dictionaries(1); });
        reader.join();
    };
    manager_->prepare_reference_dictionaries(manager_english);
    EXPECT_EQ(manager_->prepared_dictionaries(manager_english).size(), 2u);
}

TEST_F(ReferenceDictionaryManagerTest, WindowsPreparingTogetherFetchTheScriptOnce) {
    manager_->set_online_source(source_);
    std::vector<std::thread> windows;
    // Sized before the threads start, so each thread writes its own element and nothing is
    // reallocated. The lists are read only after the joins.
    std::vector<REFERENCE_DICTIONARY_LIST> lists(4);
    for (std::size_t i = 0; i < lists.size(); ++i)
        windows.emplace_back([this, &lists, i] {
            manager_->prepare_reference_dictionaries(manager_english);
            lists[i] = manager_->prepared_dictionaries(manager_english);
        });
    for (std::thread& window : windows) window.join();
    EXPECT_EQ(source_->calls, 1);
    // Comparing the lists compares shared pointers, so the windows must have got the very same
    // objects.
    for (const auto& list : lists) EXPECT_EQ(list, lists[0]);
}

}  // namespace
}  // namespace qelt
