/*
 * Enciphers and deciphers byte buffers with DES, eight bytes at a time and in place. Both public
 * functions end in cipher_blocks, which expands the key once into sixteen subkeys and then runs
 * each whole block through load_block, cipher_block and store_block. The bit permutations and
 * S-boxes are written as the standard lists them and turned at compile time into lookup tables, so
 * a block costs table reads rather than work on single bits. Those tables are constant and the key
 * schedule is local to a call, so calls share no changing state.
 */
#include "base/des.h"

#include <array>

namespace qelt {

namespace {

// The tables of the standard number bits from 1, bit 1 being the most significant.
constexpr std::array<std::uint8_t, 64> initial_permutation = {
    58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
    62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
    57, 49, 41, 33, 25, 17, 9,  1, 59, 51, 43, 35, 27, 19, 11, 3,
    61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7};

// The inverse of the initial permutation: that one moves bit 58 to place 1, and entry 58 here is
// 1, which moves it back.
constexpr std::array<std::uint8_t, 64> final_permutation = {
    40, 8, 48, 16, 56, 24, 64, 32, 39, 7, 47, 15, 55, 23, 63, 31,
    38, 6, 46, 14, 54, 22, 62, 30, 37, 5, 45, 13, 53, 21, 61, 29,
    36, 4, 44, 12, 52, 20, 60, 28, 35, 3, 43, 11, 51, 19, 59, 27,
    34, 2, 42, 10, 50, 18, 58, 26, 33, 1, 41, 9,  49, 17, 57, 25};

constexpr std::array<std::uint8_t, 32> p_permutation = {
    16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
    2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};

// Bits 8, 16 and so on up to 64 do not occur here, which is how the parity bits drop out of the
// key. The first 28 entries fill half c and the last 28 half d.
constexpr std::array<std::uint8_t, 56> permuted_choice_1 = {
    57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18,
    10, 2,  59, 51, 43, 35, 27, 19, 11, 3,  60, 52, 44, 36,
    63, 55, 47, 39, 31, 23, 15, 7,  62, 54, 46, 38, 30, 22,
    14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};

// Picks 48 of the 56 rotated key bits. The first 24 entries stay within 1 to 28 and the others
// within 29 to 56, so groups 0 to 3 of a subkey come from c and groups 4 to 7 from d.
constexpr std::array<std::uint8_t, 48> permuted_choice_2 = {
    14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10,
    23, 19, 12, 4,  26, 8,  16, 7,  27, 20, 13, 2,
    41, 52, 31, 37, 47, 55, 30, 40, 51, 45, 33, 48,
    44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};

// The shifts add up to 28, so after the last round both halves are back where they began.
constexpr std::array<std::uint8_t, 16> key_shifts = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};

constexpr std::uint8_t s_boxes[8][4][16] = {
    {{14, 4, 13, 1, 2, 15, 11, 8, 3, 10, 6, 12, 5, 9, 0, 7},
     {0, 15, 7, 4, 14, 2, 13, 1, 10, 6, 12, 11, 9, 5, 3, 8},
     {4, 1, 14, 8, 13, 6, 2, 11, 15, 12, 9, 7, 3, 10, 5, 0},
     {15, 12, 8, 2, 4, 9, 1, 7, 5, 11, 3, 14, 10, 0, 6, 13}},
    {{15, 1, 8, 14, 6, 11, 3, 4, 9, 7, 2, 13, 12, 0, 5, 10},
     {3, 13, 4, 7, 15, 2, 8, 14, 12, 0, 1, 10, 6, 9, 11, 5},
     {0, 14, 7, 11, 10, 4, 13, 1, 5, 8, 12, 6, 9, 3, 2, 15},
     {13, 8, 10, 1, 3, 15, 4, 2, 11, 6, 7, 12, 0, 5, 14, 9}},
    {{10, 0, 9, 14, 6, 3, 15, 5, 1, 13, 12, 7, 11, 4, 2, 8},
     {13, 7, 0, 9, 3, 4, 6, 10, 2, 8, 5, 14, 12, 11, 15, 1},
     {13, 6, 4, 9, 8, 15, 3, 0, 11, 1, 2, 12, 5, 10, 14, 7},
     {1, 10, 13, 0, 6, 9, 8, 7, 4, 15, 14, 3, 11, 5, 2, 12}},
    {{7, 13, 14, 3, 0, 6, 9, 10, 1, 2, 8, 5, 11, 12, 4, 15},
     {13, 8, 11, 5, 6, 15, 0, 3, 4, 7, 2, 12, 1, 10, 14, 9},
     {10, 6, 9, 0, 12, 11, 7, 13, 15, 1, 3, 14, 5, 2, 8, 4},
     {3, 15, 0, 6, 10, 1, 13, 8, 9, 4, 5, 11, 12, 7, 2, 14}},
    {{2, 12, 4, 1, 7, 10, 11, 6, 8, 5, 3, 15, 13, 0, 14, 9},
     {14, 11, 2, 12, 4, 7, 13, 1, 5, 0, 15, 10, 3, 9, 8, 6},
     {4, 2, 1, 11, 10, 13, 7, 8, 15, 9, 12, 5, 6, 3, 0, 14},
     {11, 8, 12, 7, 1, 14, 2, 13, 6, 15, 0, 9, 10, 4, 5, 3}},
    {{12, 1, 10, 15, 9, 2, 6, 8, 0, 13, 3, 4, 14, 7, 5, 11},
     {10, 15, 4, 2, 7, 12, 9, 5, 6, 1, 13, 14, 0, 11, 3, 8},
     {9, 14, 15, 5, 2, 8, 12, 3, 7, 0, 4, 10, 1, 13, 11, 6},
     {4, 3, 2, 12, 9, 5, 15, 10, 11, 14, 1, 7, 6, 0, 8, 13}},
    {{4, 11, 2, 14, 15, 0, 8, 13, 3, 12, 9, 7, 5, 10, 6, 1},
     {13, 0, 11, 7, 4, 9, 1, 10, 14, 3, 5, 12, 2, 15, 8, 6},
     {1, 4, 11, 13, 12, 3, 7, 14, 10, 15, 6, 8, 0, 5, 9, 2},
     {6, 11, 13, 8, 1, 4, 10, 7, 9, 5, 0, 15, 14, 2, 3, 12}},
    {{13, 2, 8, 4, 6, 15, 11, 1, 10, 9, 3, 14, 5, 0, 12, 7},
     {1, 15, 13, 8, 10, 3, 7, 4, 12, 5, 6, 11, 0, 14, 9, 2},
     {7, 11, 4, 1, 9, 12, 14, 2, 0, 6, 10, 13, 15, 3, 5, 8},
     {2, 1, 14, 7, 4, 10, 8, 13, 15, 12, 9, 0, 3, 5, 6, 11}}};

// Sets one bit per value seen; sixteen entries reach exactly 0xFFFF only when no value repeats and
// none exceeds 15, so a repeated entry stops the build.
constexpr bool rows_are_permutations() {
    for (const auto& box : s_boxes) {
        for (const auto& row : box) {
            unsigned seen = 0;
            for (const std::uint8_t value : row) seen |= 1u << value;
            if (seen != 0xFFFF) return false;
        }
    }
    return true;
}
static_assert(rows_are_permutations(), "every S-box row holds each 4-bit value once");

// A 64-bit permutation as 16 nibble positions x 16 nibble values: permuting a block is the OR
// of one row per nibble of the input.
using NibbleTable = std::array<std::array<std::uint64_t, 16>, 16>;

// Entry 58 at out 0, for example, gives in = 57: nibble position 14 and mask 4. Each value of that
// nibble that contains the 4 then gets output bit 63, the most significant.
constexpr NibbleTable make_nibble_table(const std::array<std::uint8_t, 64>& permutation) {
    NibbleTable table{};
    for (int out = 0; out < 64; ++out) {
        const int in = permutation[out] - 1;
        const int position = in / 4;
        const std::uint64_t in_mask = 8u >> (in % 4);
        for (std::uint64_t value = 0; value < 16; ++value) {
            if (value & in_mask) table[position][value] |= std::uint64_t{1} << (63 - out);
        }
    }
    return table;
}

// The S-boxes merged with the P permutation: one word per S-box and 6-bit input.
using SpTable = std::array<std::array<std::uint32_t, 64>, 8>;

constexpr std::uint32_t permute_p(std::uint32_t value) {
    std::uint32_t result = 0;
    for (int out = 0; out < 32; ++out) {
        if (value & (std::uint32_t{1} << (32 - p_permutation[out]))) result |= std::uint32_t{1} << (31 - out);
    }
    return result;
}

constexpr SpTable make_sp_table() {
    SpTable table{};
    for (int box = 0; box < 8; ++box) {
        for (int input = 0; input < 64; ++input) {
            // The outer two of the six bits choose the row and the inner four the column: input 27
            // (011011) gives row 1, column 13, which is 5 in the first box.
            const int row = ((input >> 4) & 2) | (input & 1);
            const int column = (input >> 1) & 15;
            const std::uint32_t output = std::uint32_t{s_boxes[box][row][column]} << (28 - 4 * box);
            table[box][input] = permute_p(output);
        }
    }
    return table;
}

constexpr NibbleTable initial_table = make_nibble_table(initial_permutation);
constexpr NibbleTable final_table = make_nibble_table(final_permutation);
constexpr SpTable sp_table = make_sp_table();

// Sixteen subkeys, each as eight 6-bit groups.
using KeySchedule = std::array<std::array<std::uint8_t, 8>, 16>;

// The first byte becomes the most significant, which is what makes bit 1 of the tables the top bit
// of byte 0.
std::uint64_t load_block(const std::uint8_t* bytes) {
    std::uint64_t value = 0;
    for (int i = 0; i < 8; ++i) value = (value << 8) | bytes[i];
    return value;
}

void store_block(std::uint64_t value, std::uint8_t* bytes) {
    for (int i = 7; i >= 0; --i) {
        bytes[i] = static_cast<std::uint8_t>(value);
        value >>= 8;
    }
}

std::uint64_t permute(const NibbleTable& table, std::uint64_t block) {
    std::uint64_t result = 0;
    for (int position = 0; position < 16; ++position) {
        result |= table[position][(block >> (60 - 4 * position)) & 15];
    }
    return result;
}

// Expects a value of 28 bits at most; the mask drops what the left shift pushes beyond them.
// 0x8000001 turned by 1 gives 0x0000003.
std::uint32_t rotate_28(std::uint32_t half, int count) {
    return ((half << count) | (half >> (28 - count))) & 0x0FFFFFFF;
}

KeySchedule make_key_schedule(const std::uint8_t* key_bytes) {
    const std::uint64_t key = load_block(key_bytes);
    std::uint64_t chosen = 0;
    for (int i = 0; i < 56; ++i) chosen = (chosen << 1) | ((key >> (64 - permuted_choice_1[i])) & 1);
    auto c = static_cast<std::uint32_t>(chosen >> 28);
    auto d = static_cast<std::uint32_t>(chosen & 0x0FFFFFFF);

    KeySchedule schedule{};
    for (int round = 0; round < 16; ++round) {
        c = rotate_28(c, key_shifts[round]);
        d = rotate_28(d, key_shifts[round]);
        const std::uint64_t joined = (std::uint64_t{c} << 28) | d;
        for (int bit = 0; bit < 48; ++bit) {
            const std::uint64_t value = (joined >> (56 - permuted_choice_2[bit])) & 1;
            schedule[round][bit / 6] |= static_cast<std::uint8_t>(value << (5 - bit % 6));
        }
    }
    return schedule;
}

// The round function: expansion E, the subkey, then the merged S-box and P lookups. Group k of
// the expansion is bits 4k-1 .. 4k+4 of the half block, wrapping around at both ends.
std::uint32_t des_f(std::uint32_t half, const std::array<std::uint8_t, 8>& subkey) {
    // 34 bits: bit 32 of the half block, the whole half, then bit 1 again. With the wrap in place,
    // each group is a plain 6-bit window that moves down by 4: shift 28 for group 0, shift 0 for
    // group 7.
    const std::uint64_t wrapped = (std::uint64_t{half & 1} << 33) | (std::uint64_t{half} << 1) | (half >> 31);
    std::uint32_t result = 0;
    for (int group = 0; group < 8; ++group) {
        const auto bits = static_cast<std::uint8_t>((wrapped >> (28 - 4 * group)) & 0x3F);
        // Each box owns four output bits that no other box sets, so OR joins the eight results
        // without loss.
        result |= sp_table[group][bits ^ subkey[group]];
    }
    return result;
}

std::uint64_t cipher_block(std::uint64_t block, const KeySchedule& schedule, bool decipher) {
    const std::uint64_t permuted = permute(initial_table, block);
    auto left = static_cast<std::uint32_t>(permuted >> 32);
    auto right = static_cast<std::uint32_t>(permuted);
    for (int round = 0; round < 16; ++round) {
        // Deciphering is the same network with the subkeys taken from last to first.
        const std::uint32_t next = left ^ des_f(right, schedule[decipher ? 15 - round : round]);
        left = right;
        right = next;
    }
    // The halves go out swapped, right one first; without that the reversed subkeys would not undo
    // the rounds.
    return permute(final_table, (std::uint64_t{right} << 32) | left);
}

int cipher_blocks(std::uint8_t* buffer, std::size_t length, const std::uint8_t* key, bool decipher) {
    if (length < 8) return 1;
    const KeySchedule schedule = make_key_schedule(key);
    for (std::size_t offset = 0; offset + 8 <= length; offset += 8) {
        store_block(cipher_block(load_block(buffer + offset), schedule, decipher), buffer + offset);
    }
    return 1;
}

}  // namespace

int encrypt_blocks(std::uint8_t* buffer, std::size_t length, const std::uint8_t* key) {
    return cipher_blocks(buffer, length, key, false);
}

int decrypt_blocks(std::uint8_t* buffer, std::size_t length, const std::uint8_t* key) {
    return cipher_blocks(buffer, length, key, true);
}

}  // namespace qelt
