/*
 * Checks encrypt_blocks and decrypt_blocks, which work in place on a buffer with an 8-byte key.
 * Known answers are run in both directions, then come the rules around them: blocks do not
 * influence each other, bytes after the last whole block stay as they are, the key's parity bits
 * do not count, and calls on different threads do not disturb each other. Keys and blocks are
 * written as hex and turned into bytes by from_hex.
 */
#include "base/des.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace qelt {
namespace {

// Reads two digits at a time, so "0123" gives 0x01 and 0x23. An odd last digit is dropped, and a
// pair without a hex digit makes std::stoi throw.
std::vector<std::uint8_t> from_hex(std::string_view hex) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    }
    return bytes;
}

struct KnownAnswer {
    const char* key;
    const char* plain;
    const char* cipher;
};

// Single-block answers of the standard's tests (variable plaintext, variable key, S-box
// exercises), checked against an independent implementation.
const KnownAnswer known_answers[] = {
    {"133457799BBCDFF1", "0123456789ABCDEF", "85E813540F0AB405"},
    {"0101010101010101", "8000000000000000", "95F8A5E5DD31D900"},
    {"0101010101010101", "0000000000000001", "166B40B44ABA4BD6"},
    {"8001010101010101", "0000000000000000", "95A8D72813DAA94D"},
    {"0101010101010102", "0000000000000000", "869EFD7F9F265A09"},
    {"7CA110454A1A6E57", "01A1D6D039776742", "690F5B0D9A26939B"},
    {"0131D9619DC1376E", "5CD54CA83DEF57DA", "7A389D10354BD271"},
    {"07A1133E4A0B2686", "0248D43806F67172", "868EBB51CAB4599A"},
    {"3849674C2602319E", "51454B582DDF440A", "7178876E01F19B2A"},
    {"04B915BA43FEB5B6", "42FD443059577FA2", "AF37FB421F8C4095"},
    {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "7359B2163E4EDC58"},
    {"0000000000000000", "0000000000000000", "8CA64DE9C1B123A7"},
    {"FEDCBA9876543210", "0123456789ABCDEF", "ED39D950FA74BCC4"},
};

TEST(DesTest, KnownAnswersBothWays) {
    for (const KnownAnswer& answer : known_answers) {
        SCOPED_TRACE(answer.key);
        const auto key = from_hex(answer.key);
        auto block = from_hex(answer.plain);
        EXPECT_EQ(encrypt_blocks(block.data(), block.size(), key.data()), 1);
        EXPECT_EQ(block, from_hex(answer.cipher));
        // Decrypts the block the encryption just left in place, so a wrong cipher also shows up
        // here.
        EXPECT_EQ(decrypt_blocks(block.data(), block.size(), key.data()), 1);
        EXPECT_EQ(block, from_hex(answer.plain));
    }
}

TEST(DesTest, EveryBlockOnItsOwnAndTheTailUntouched) {
    const std::string text = "Now is the time for all good men to come";
    const auto key = from_hex("0123456789ABCDEF");
    std::vector<std::uint8_t> buffer(text.begin(), text.end());
    // The text is 40 bytes, five whole blocks. These four bytes make 44, which leaves an
    // incomplete sixth block that neither direction may change.
    buffer.insert(buffer.end(), {'t', 'a', 'i', 'l'});

    encrypt_blocks(buffer.data(), buffer.size(), key.data());
    auto expected = from_hex("3FA40E8A984D48156A271787AB8883F9893D51EC4B563B5373C1ADB2171F789437A5E247190896C7");
    expected.insert(expected.end(), {'t', 'a', 'i', 'l'});
    EXPECT_EQ(buffer, expected);

    decrypt_blocks(buffer.data(), buffer.size(), key.data());
    EXPECT_EQ(std::string(buffer.begin(), buffer.end()), text + "tail");
}

TEST(DesTest, ParityBitsOfTheKeyAreIgnored) {
    const auto key = from_hex("133457799BBCDFF1");
    std::vector<std::uint8_t> flipped = key;
    // DES uses the upper seven bits of each key byte and leaves the lowest for parity. Flipping
    // that bit, 0x13 to 0x12 for instance, must give the same cipher.
    for (auto& byte : flipped) byte ^= 1;
    auto a = from_hex("0123456789ABCDEF");
    auto b = a;
    encrypt_blocks(a.data(), a.size(), key.data());
    encrypt_blocks(b.data(), b.size(), flipped.data());
    EXPECT_EQ(a, b);
}

TEST(DesTest, ShortBuffersAreLeftAsTheyAre) {
    const auto key = from_hex("133457799BBCDFF1");
    for (std::size_t length = 0; length < 8; ++length) {
        SCOPED_TRACE(length);
        // Seven bytes cover each length tried here, 0 to 7. The result is 1 even when there is no
        // whole block, so it does not tell whether anything was encrypted.
        std::vector<std::uint8_t> buffer = {1, 2, 3, 4, 5, 6, 7};
        const auto before = buffer;
        EXPECT_EQ(encrypt_blocks(buffer.data(), length, key.data()), 1);
        EXPECT_EQ(decrypt_blocks(buffer.data(), length, key.data()), 1);
        EXPECT_EQ(buffer, before);
    }
}

TEST(DesTest, ThreadsWithDifferentKeysDoNotMeet) {
    constexpr int rounds = 2000;
    // Each thread writes only its own flag, and the flags are read after both joins, so plain
    // bools are enough. A key schedule shared between calls would mix the two keys and give a
    // wrong block in some round.
    auto run = [](const KnownAnswer& answer, bool& all_right) {
        const auto key = from_hex(answer.key);
        const auto plain = from_hex(answer.plain);
        const auto cipher = from_hex(answer.cipher);
        all_right = true;
        for (int i = 0; i < rounds; ++i) {
            // Every round starts from a fresh copy, so one bad round does not spoil the next.
            auto block = plain;
            encrypt_blocks(block.data(), block.size(), key.data());
            if (block != cipher) all_right = false;
            decrypt_blocks(block.data(), block.size(), key.data());
            if (block != plain) all_right = false;
        }
    };
    bool first_right = false;
    bool second_right = false;
    std::thread first(run, std::cref(known_answers[0]), std::ref(first_right));
    std::thread second(run, std::cref(known_answers[5]), std::ref(second_right));
    first.join();
    second.join();
    EXPECT_TRUE(first_right);
    EXPECT_TRUE(second_right);
}

}  // namespace
}  // namespace qelt
