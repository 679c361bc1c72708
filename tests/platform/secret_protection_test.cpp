/*
 * Checks protect_secret and unprotect_secret, which turn a text into a blob and back using a
 * 32-byte key file in the config folder. An empty returned string means success; anything else is
 * an error text. A TestHome has to be live before the first call, because the key path and the
 * functions under test both work inside the home it provides. The key comes into being with the
 * first protection there, so several tests protect something merely to get one. Some failure tests
 * preset the output to show that a refused call leaves it alone.
 */
#include "platform/secret_protection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>

#include "platform/folders.h"
#include "platform/value_store.h"
#include "testing/test_home.h"

namespace qelt::platform {
namespace {

using testing::read_file_bytes;
using testing::TestHome;
using testing::write_file_bytes;

// Worked out anew on each call, so it follows whichever TestHome is live; a cached path would
// point into the first test's home.
std::filesystem::path key_file() { return config_folder() / "secret.key"; }

// Uses EXPECT because ASSERT needs a function returning void. After a failure the caller still
// gets a blob, possibly empty, and runs on.
std::vector<std::uint8_t> protect(std::string_view plain) {
    std::vector<std::uint8_t> blob;
    EXPECT_EQ(protect_secret(plain, blob), "");
    return blob;
}

TEST(SecretProtection, RoundTrips) {
    TestHome home;
    // The third text needs its explicit length of 3, since a plain literal would end at the
    // leading zero byte.
    const std::string cases[] = {"", "p", "密码 with spaces", std::string("\0\x01\xff", 3), std::string(5000, 'x')};
    for (const std::string& plain : cases) {
        SCOPED_TRACE(plain.size());
        std::vector<std::uint8_t> blob = protect(plain);
        // A text of one byte could turn up in the blob by chance, and searching for the empty text
        // matches at the beginning, so only longer texts are looked for.
        if (plain.size() >= 8) {
            EXPECT_EQ(std::search(blob.begin(), blob.end(), plain.begin(), plain.end()), blob.end())
                << "the text must not show in the blob";
        }
        // Starts non-empty so that the empty text passes only if a successful opening really
        // overwrites the output.
        std::string opened = "old";
        EXPECT_EQ(unprotect_secret(blob, opened), "");
        EXPECT_EQ(opened, plain);
    }
}

TEST(SecretProtection, TheSameTextProtectsDifferentlyEachTime) {
    TestHome home;
    EXPECT_NE(protect("password"), protect("password"));
}

TEST(SecretProtection, CreatesAPrivateKeyOnFirstUseAndKeepsIt) {
    TestHome home;
    EXPECT_FALSE(std::filesystem::exists(key_file()));
    std::vector<std::uint8_t> blob = protect("secret");
    struct stat info {};
    ASSERT_EQ(::stat(key_file().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(info.st_size, 32);
    const std::string key = read_file_bytes(key_file());

    // The second protection must reuse the key. A new one would make the first blob impossible to
    // open.
    protect("again");
    EXPECT_EQ(read_file_bytes(key_file()), key);
}

// Protected values end up in the value store next to the key; the key's bytes must show up in
// no file but its own.
TEST(SecretProtection, TheKeyAppearsInNoOtherFile) {
    TestHome home;
    std::vector<std::uint8_t> blob = protect("secret");
    ASSERT_EQ(CValueStore().write_binary("Software/QELT", "Settings", blob), "");
    const std::string key = read_file_bytes(key_file());
    ASSERT_EQ(key.size(), 32u);
    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home.path())) {
        if (!entry.is_regular_file() || entry.path() == key_file())
            continue;
        ++files;
        SCOPED_TRACE(entry.path().string());
        EXPECT_EQ(read_file_bytes(entry.path()).find(key), std::string::npos);
    }
    // Without this the loop could pass by finding nothing to look at; the value store written
    // above supplies at least one file.
    EXPECT_GE(files, 1);
}

TEST(SecretProtection, AChangedOrCutBlobDoesNotOpen) {
    TestHome home;
    const std::vector<std::uint8_t> blob = protect("secret");
    // Each round flips the lowest bit of byte i and also tries the first i bytes alone, so the
    // cuts run from the empty blob to one byte short of the whole.
    for (std::size_t i = 0; i < blob.size(); ++i) {
        SCOPED_TRACE(i);
        std::vector<std::uint8_t> changed = blob;
        changed[i] ^= 0x01;
        std::string opened = "untouched";
        EXPECT_NE(unprotect_secret(changed, opened), "");
        EXPECT_EQ(opened, "untouched");

        std::string cut_open = "untouched";
        EXPECT_NE(unprotect_secret(std::span(blob).first(i), cut_open), "");
        EXPECT_EQ(cut_open, "untouched");
    }
}

TEST(SecretProtection, ABlobOfAnotherKeyDoesNotOpen) {
    std::vector<std::uint8_t> blob;
    {
        // The inner scope ends the first home before the second begins, while the blob, declared
        // outside, lives on.
        TestHome first_user;
        blob = protect("secret");
    }
    TestHome second_user;
    // Gives the second home a key of its own, so the refusal comes from a key that does not match
    // and not from one that is absent.
    protect("own key");
    std::string opened;
    EXPECT_NE(unprotect_secret(blob, opened), "");
}

TEST(SecretProtection, OpeningWithoutAKeyFailsAndMakesNone) {
    std::vector<std::uint8_t> blob;
    {
        TestHome first_user;
        blob = protect("secret");
    }
    TestHome second_user;
    std::string opened;
    EXPECT_NE(unprotect_secret(blob, opened), "");
    EXPECT_FALSE(std::filesystem::exists(key_file()));
}

// A key others may read is spent and one of the wrong size opens nothing: opening with it fails,
// and the next protection replaces it with a fresh private key.
TEST(SecretProtection, AKeyFileOfTheWrongSizeOrModeIsRefusedAndReplaced) {
    const auto private_mode = std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;
    struct Case {
        const char* name;
        std::string bytes;
        std::filesystem::perms mode;
    };
    // The first three have mode 0600 and wrong lengths (31, 33 and 0 bytes); the last two have the
    // right 32 bytes but modes 0640 and 0404. Each case thus breaks one rule alone.
    const Case cases[] = {
        {"short", std::string(31, 'k'), private_mode},
        {"long", std::string(33, 'k'), private_mode},
        {"empty", "", private_mode},
        {"readable by the group", std::string(32, 'k'), private_mode | std::filesystem::perms::group_read},
        {"readable by others", std::string(32, 'k'), std::filesystem::perms::owner_read | std::filesystem::perms::others_read},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHome home;
        // Also creates the folder and the key file that the next lines overwrite.
        const std::vector<std::uint8_t> old_blob = protect("old secret");
        write_file_bytes(key_file(), c.bytes);
        std::filesystem::permissions(key_file(), c.mode);

        std::string opened = "untouched";
        EXPECT_NE(unprotect_secret(old_blob, opened), "");
        EXPECT_EQ(opened, "untouched");
        // Opening only refuses the bad key file; replacing it is left to the next protection.
        EXPECT_EQ(read_file_bytes(key_file()), c.bytes);

        const std::vector<std::uint8_t> blob = protect("secret");
        EXPECT_EQ(std::filesystem::status(key_file()).permissions(), private_mode);
        EXPECT_EQ(read_file_bytes(key_file()).size(), 32u);
        ASSERT_EQ(unprotect_secret(blob, opened), "");
        EXPECT_EQ(opened, "secret");
        // The key that sealed this blob is gone, so a fresh key must not open it.
        EXPECT_NE(unprotect_secret(old_blob, opened), "");
    }
}

TEST(SecretProtection, AKeyThatIsNotAFileOfTheUserIsRefusedAndKept) {
    TestHome home;
    // Puts a directory where the key file belongs. Unlike a bad regular file, it must not be
    // replaced.
    std::filesystem::create_directories(key_file());
    std::vector<std::uint8_t> blob = {1};
    EXPECT_NE(protect_secret("secret", blob), "");
    EXPECT_EQ(blob, std::vector<std::uint8_t>{1});
    EXPECT_TRUE(std::filesystem::is_directory(key_file()));
}

TEST(SecretProtection, AKeyFileThatIsALinkIsRefused) {
    TestHome home;
    std::filesystem::create_directories(config_folder());
    write_file_bytes(home.path() / "elsewhere", std::string(32, 'k'));
    // The target has 32 bytes and no access for group or others, which leaves the link itself as
    // the reason for the refusal.
    std::filesystem::permissions(home.path() / "elsewhere", std::filesystem::perms::owner_read);
    std::filesystem::create_symlink(home.path() / "elsewhere", key_file());
    std::vector<std::uint8_t> blob;
    EXPECT_NE(protect_secret("secret", blob), "");
}

}  // namespace
}  // namespace qelt::platform
